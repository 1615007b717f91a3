// What the status export reads from the engine: the guidance state of route
// following, positioning's position record and last fix, the map view's
// point information of the vehicle, and the overspeed limits of the settings.
#include "hmi/status/status_sources.h"

#include <cstring>

#include "core/shell.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/status/status_export.h"
#include "loc/gps_records.h"
#include "loc/module.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/shared.h"
#include "util/byte_io.h"

namespace {

namespace hs = hmi_settings;

// Stops at the size of either array, so the source need not be terminated. Text too long for out
// is cut to N - 1 characters.
template <size_t N, size_t M>
void copy_text(char16_t (&out)[N], const char16_t (&in)[M]) {
  size_t i = 0;
  for (; i + 1 < N && i < M && in[i]; ++i) out[i] = in[i];
  out[i] = 0;
}

// Appends behind the present terminator and cuts at units - 1 characters. If out holds no
// terminator at all, nothing is appended and its last unit becomes the terminator.
void append_text(char16_t* out, size_t units, const char16_t* in, size_t inUnits) {
  size_t n = 0;
  while (n < units && out[n]) ++n;
  for (size_t i = 0; i < inUnits && in[i] && n + 1 < units; ++i) out[n++] = in[i];
  out[n < units ? n : units - 1] = 0;
}

// Each source is read on its own: one that has nothing leaves its fields zero and does not stop
// the others. The fields behind the route check are filled only with a route.
int collect(TmqHmiStatusInputs* in) {
  *in = TmqHmiStatusInputs{};
  // The vehicle's road and district from the map view.
  TmqHcMapPointInfo point{};
  if (tmq_hc_map_QueryPointInfo(0, &point) == 0) {
    copy_text(in->roadName, point.placeName);
    in->districtCode = point.code;
    // The names are joined without a separator into one path of at most 64 characters.
    for (const auto& name : point.names) append_text(in->districtPath, kHmiDistrictUnits + 1, name, kPointInfoNameChars);
  }
  TmqHcPosition position{};
  if (tmq_hc_loc_GetPosition(&position, nullptr) == 0) {
    in->positionStatus = position.packed;
    in->positionSpeed = position.shownSpeed;
  }
  if (const TmqGpsFix* fix = tmq_hc_loc_GetLastGpsFix(0)) in->gpsSpeed = fix->speed;
  // The speed above comes from the last fix record alone, but the time also needs a current fix.
  // fixFlags then makes tmq_hmi_CollectStatus send message 15.
  if (tmq_hc_loc_HasGpsFix(0) != 0) {
    if (const plat::SystemTime* t = tmq_hc_loc_GetGpsTime()) {
      in->fixFlags = 1;
      const uint16_t parts[6] = {t->year, t->month, t->day, t->hour, t->minute, t->second};
      std::memcpy(in->gpsTime, parts, sizeof parts);
    }
  }
  in->matchFlag = tmq_hc_loc_GetMatchFlag();
  in->facilityLayerVisible = tmq_ui_IsLayer2013005Visible();
  if (const uint8_t* s = tmq_hmi_Params().settings) {
    in->overspeed[0] = rd_i16(s + hs::kHighwayLimit);
    in->overspeed[1] = rd_i16(s + hs::kExpresswayLimit);
    in->overspeed[2] = rd_i16(s + hs::kOrdinaryLimit);
  }
  in->hasRoute = tmq_hc_rp_GetRouteStatus() > 0 ? 1 : 0;
  if (!in->hasRoute) return 0;
  TmqGuideState g{};
  // If the guidance state cannot be read, the route flag is taken back. Otherwise
  // tmq_hmi_BuildStatusRecord would write zero distances and times as if they were known.
  if (tmq_hc_rp_GetGuideInfo(0, &g) != 0) {
    in->hasRoute = 0;
    return 0;
  }
  in->guideWord0 = g.viewWord;
  in->guideWord1 = g.infoWord;
  std::memcpy(in->lanes, g.lanes, sizeof in->lanes);
  const TmqRoadNameEntry& next = g.roadNames[0];
  in->nextDistance = next.distance;
  copy_text(in->nextRoad, next.name);
  in->remainingDistance = g.destDistance;
  in->totalDistance = g.routeLength;
  in->remainingTime = g.destTime;
  in->totalTime = g.routeTime;
  uint32_t count = tmq_hc_rp_RoadNameCount(g);
  // The count is held to both the eight slots of junctions and the entries of the name table, so
  // the loop stays inside both arrays. A count of 12 gives at most 8.
  if (count > static_cast<uint32_t>(kHmiJunctionObjectsMax)) count = kHmiJunctionObjectsMax;
  if (count > static_cast<uint32_t>(kRoadNameEntries)) count = kRoadNameEntries;
  in->junctionCount = static_cast<int>(count);
  for (uint32_t j = 0; j < count; ++j) {
    const TmqRoadNameEntry& e = g.roadNames[j];
    in->junctions[j].flags = e.flags;
    copy_text(in->junctions[j].name, e.name);
    copy_text(in->junctions[j].secondName, e.name2);
    in->junctions[j].distance = e.distance;
  }
  // Notices are read only with a route. When the route ends the flags are 0, and the next
  // tmq_hmi_SendNotice sends the zeroed closing message if a notice had gone out.
  in->noticeFlags = g.noticeWord;
  in->noticeKind = static_cast<uint16_t>(g.noticeKind);
  in->noticeSpeedLimit = static_cast<uint16_t>(g.noticeValue);
  in->noticeDistance = g.noticeValue2;
  return 0;
}

// Plug-in hook 2 sees the status record first, hook 53 the guidance state of a
// notice; 0 from either keeps the message back. Without a hook the message goes.
constexpr int kStatusHook = 2;
constexpr int kNoticeHook = 53;

// The hook is looked up at each call, so one set or removed later takes effect without joining
// again.
int status_hook(const uint8_t* record) {
  const TmqFn hook = tmq_hmi_Hook(kStatusHook);
  return hook ? static_cast<int>(reinterpret_cast<intptr_t (*)(const uint8_t*)>(hook)(record)) : 1;
}

// The plug-in receives the address of the whole TmqHmiStatusInputs, so moving its fields changes
// what the hook reads.
int notice_hook(const TmqHmiStatusInputs* state) {
  const TmqFn hook = tmq_hmi_Hook(kNoticeHook);
  return hook ? (reinterpret_cast<intptr_t (*)(const void*)>(hook)(state) != 0 ? 1 : 0) : 1;
}

}  // namespace

// Sets only these three entries; the start-up gate, page name, send and screen size keep what they
// had.
void tmq_hmi_JoinStatusSources() {
  TmqHmiStatusServices& s = tmq_hmi_StatusServices();
  s.collect = collect;
  s.statusHook = status_hook;
  s.noticeHook = notice_hook;
}
