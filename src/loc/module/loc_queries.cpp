// Position queries of the location module and the position record.
#include <cstring>

#include "core/base_api_roads.h"
#include "loc/engine/loc_state.h"
#include "loc/match/link_reader.h"
#include "loc/module/loc_module.h"
#include "tile/module.h"

namespace {

// A fix with fewer satellites than this does not count as positioned.
constexpr int32_t kMinSatellites = 3;
constexpr double kMphToKnots3600 = 1.9438;  // metres per hour to knots x 3600
constexpr int32_t kYearMin = 2000;
constexpr int32_t kYearMax = 2099;
constexpr uint32_t kGpsStatePosition = 2;
// Nine bits hold 0 to 511, enough for a heading of 0 to 359 degrees.
constexpr uint32_t kHeadingMask = 0x1FF;
// Match classes that leave the matched link out of the road class.
constexpr uint32_t kMatchNone = 0, kMatchOffRoad = 4;

uint32_t match_class(const TmqLocOutput& m) { return (m.status & kOutKindMask) >> kOutKindShift; }
uint32_t gps_state(const TmqLocOutput& m) { return (m.status & kOutStateMask) >> kOutStateShift; }

// Needs all three: a source flag on the last fix, enough satellites, and the input marked valid.
bool positioned(const TmqHcLocState* L) {
  const TmqGpsFix& f = L->input.lastFix;
  return (f.flags & kFixSourceMask) != 0 && f.satellites >= kMinSatellites && (L->input.flags & kLocFlagValid) != 0;
}

// A matched output whose state is kGpsStatePosition can stand in for a positioned fix, but in both
// cases the input must already have been accepted by an update.
bool usable(const TmqHcLocState* L) {
  return (positioned(L) || gps_state(L->matched.output) == kGpsStatePosition) &&
         (L->input.flags & kLocFlagAccepted) != 0;
}

// The road level of a road class 0..15.
int32_t level_of_class(int32_t cls) {
  // The levels do not follow the order of the classes: class 3 gives level 4 and class 5 gives
  // level 3. Level 0 means unknown, as for class -1.
  if (cls >= 0 && cls <= 2) return 2;
  if (cls == 3 || cls == 4) return 4;
  if (cls == 5) return 3;
  if (cls >= 6 && cls <= 15) return 1;
  return 0;
}

// Runs a query inside the location lock unless the caller already holds it.
template <typename F>
auto locked(int caller_holds_lock, F f) {
  // The query also runs when there is no state, with a null pointer and no lock, so whatever is
  // passed in must handle null. It must also return a value, since the result is held across the
  // unlock.
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (caller_holds_lock != 0 || L == nullptr) return f(L);
  tmq_hc_loc_Lock(L);
  auto r = f(L);
  tmq_hc_loc_Unlock(L);
  return r;
}

}  // namespace

int32_t tmq_hc_loc_GetRoadClass(const TmqMatchedPos* matched, int on_road, int32_t* attribute) {
  // The class comes from the matched link when the position is on a road (in a
  // simulated drive only when matched on a link), else from the nearest link.
  int32_t cls = -1, attr = -1;
  if (matched != nullptr) {
    const TmqLocOutput& m = matched->output;
    const uint32_t kind = match_class(m);
    const bool simulated = matched->navMode == kNavModeSimulated;
    // A simulated drive uses the matched link for kind 1 alone, whatever on_road says. Otherwise
    // on_road must be set and the kind be neither 0 nor 4. Kind 2 on a road thus takes the matched
    // link in a real drive and the nearest link in a simulated one.
    const bool matched_link =
        ((on_road != 0 && kind != kMatchNone && kind != kMatchOffRoad) || simulated) && !(simulated && kind != 1);
    int32_t cell = m.cellId, link = static_cast<int32_t>(m.linkId & 0xFFFF);
    // When no nearest link is found the cell becomes -1, which skips the attribute read, leaves
    // class and attribute at -1 and yields level 0.
    if (!matched_link && tmq_hc_NearestLinkAt(m.x, m.y, &cell, &link) != 0) cell = -1;
    TmqLocLinkInfo info{};
    if (cell >= 0 && tmq_loc_ReadLinkAttr(cell, static_cast<int16_t>(link), &info.attr) == 0) {
      cls = tmq_loc_LinkClass(info);
      attr = tmq_loc_LinkAttribute(info);
    }
  }
  if (attribute != nullptr) *attribute = attr;
  return level_of_class(cls);
}

// The record is zeroed before the state is looked up, so a caller that gets kLocResultNoHmiState
// holds an all-zero record.
int tmq_hc_loc_GetPosition(TmqHcPosition* record, int32_t* attribute) {
  if (record == nullptr) return kLocResultBadArgument;
  std::memset(record, 0, sizeof *record);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return kLocResultNoHmiState;
  const TmqLocOutput& m = L->matched.output;
  const bool gps = usable(L);
  record->x = m.x;
  record->y = m.y;
  record->cellId = m.cellId;
  record->linkId = static_cast<uint16_t>(m.linkId);
  record->lastWord = m.lastWord;
  record->speedWord = m.speed;
  // on_road is passed as the usability of the GPS position, so without a usable one a real drive
  // takes its level from the nearest link.
  const int32_t level = tmq_hc_loc_GetRoadClass(&L->matched, gps ? 1 : 0, attribute);
  // Each field is masked or already narrow before it is shifted, so that it can't spill into its
  // neighbours.
  uint32_t packed = (m.status & kOutAlongLink) ? kPosDirection : 0;
  packed |= match_class(m) << kPosMatchShift;
  packed |= (static_cast<uint32_t>(level) & 0xF) << kPosLevelShift;
  packed |= (static_cast<uint32_t>(m.heading) & kHeadingMask) << kPosHeadingShift;
  packed |= gps_state(m) << kPosGpsStateShift;
  if ((m.status & kOutHoldMask) == 0) packed |= kPosOnRoadGroup;
  record->packed = packed;
  record->shownSpeed = gps ? L->shownSpeed : 0.0;
  return 0;
}

// The time is copied under timeLock, but the returned pointer refers to the one snapshot in the
// state, which the next call overwrites.
const plat::SystemTime* tmq_hc_loc_GetGpsTime() {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(L->input.timeLock);
  L->timeSnapshot = L->input.publishedTime;
  return &L->timeSnapshot;
}

int tmq_hc_loc_GetGpsDate(int32_t* year, int32_t* month, int32_t* day) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  plat::SystemTime t = {};
  if (L != nullptr) {
    std::lock_guard<std::mutex> lock(L->input.timeLock);
    t = L->input.publishedTime;
  }
  // The year decides for all three values: outside 2000 to 2099, as with the zeroed time used when
  // there is no state, the date reads 1900-01-01. The result is 0 either way.
  const bool ok = t.year >= kYearMin && t.year <= kYearMax;
  if (year != nullptr) *year = ok ? t.year : 1900;
  if (month != nullptr) *month = ok ? t.month : 1;
  if (day != nullptr) *day = ok ? t.day : 1;
  return 0;
}

// Gives knots x 3600. The positioning core's own speed comes first: 100 km/h is 100000 metres per
// hour, and 100000 x 1.9438 = 194380. A source of -1 means the core has none, and the last fix's
// speed is used if the input is valid, else 0.
int32_t tmq_hc_loc_ComputeSpeed(TmqHcLocState* L) {
  if (L == nullptr) return 0;
  if (L->positioning != nullptr) {
    TmqLocFixStatus st = {};
    tmq_loc_GetFixStatus(L->positioning, &st);
    if (st.source != -1) return static_cast<int32_t>(st.speed * kMphToKnots3600);
  }
  return (L->input.flags & kLocFlagValid) ? L->input.lastFix.speed : 0;
}

int32_t tmq_hc_loc_GetSpeed(int caller_holds_lock) {
  return locked(caller_holds_lock, [](TmqHcLocState* L) { return tmq_hc_loc_ComputeSpeed(L); });
}

// The lock covers taking the address, not later reads through it. A caller that needs the fields
// to belong to one fix should hold the lock while reading and pass a nonzero argument.
const TmqGpsFix* tmq_hc_loc_GetLastGpsFix(int caller_holds_lock) {
  return locked(caller_holds_lock,
                [](TmqHcLocState* L) -> const TmqGpsFix* { return L != nullptr ? &L->input.lastFix : nullptr; });
}

int tmq_hc_loc_HasGpsFix(int caller_holds_lock) {
  return locked(caller_holds_lock, [](TmqHcLocState* L) { return L != nullptr && positioned(L) ? 1 : 0; });
}

int tmq_hc_loc_IsGpsUsable(int caller_holds_lock) {
  return locked(caller_holds_lock, [](TmqHcLocState* L) { return L != nullptr && usable(L) ? 1 : 0; });
}

int tmq_hc_loc_GetMatchFlag() {
  const TmqHcLocState* L = tmq_hc_loc_GetState();
  return L != nullptr && (L->input.flags & kLocFlagOnRoad) ? 1 : 0;
}

int tmq_hc_loc_MatchedLink(int32_t* cell, int32_t* link, int* along_digitised) {
  return locked(0, [&](TmqHcLocState* L) {
    if (L == nullptr) return -1;
    const TmqLocOutput& m = L->matched.output;
    // Link 0 is accepted but cell 0 is not. On -1 the outputs are left as they were.
    if (m.linkId < 0 || m.cellId <= 0 || match_class(m) == 0) return -1;
    if (cell != nullptr) *cell = m.cellId;
    if (link != nullptr) *link = m.linkId;
    if (along_digitised != nullptr) *along_digitised = (m.status & kOutAlongLink) != 0 ? 1 : 0;
    return 0;
  });
}

// Leaves the record untouched when there is no state or the matched position is still (0, 0), so
// the caller should initialise it. The heading is turned and wrapped into 0 to 359: 0 becomes 90,
// and 180 gives -90, then 270.
void tmq_hc_loc_MapPosition(TmqHcMapPosition* p) {
  if (p == nullptr) return;
  locked(0, [p](TmqHcLocState* L) {
    if (L == nullptr) return 0;
    const TmqLocOutput& m = L->matched.output;
    if (m.x == 0 && m.y == 0) return 0;
    p->x = m.x;
    p->y = m.y;
    // Positioning's heading is a compass bearing; the map's runs anticlockwise from east.
    p->heading = ((90 - m.heading) % 360 + 360) % 360;
    // A negative link id becomes 0, so here 0 can't be told from a link numbered 0.
    p->link = m.linkId >= 0 ? static_cast<uint32_t>(m.linkId) : 0;
    // The road kind word is -1 while unknown: not the main kind 0.
    p->roadKind = static_cast<uint8_t>(m.roadClass);
    p->matchClass = static_cast<uint8_t>(match_class(m));
    p->hasFix = positioned(L) ? 1 : 0;
    return 0;
  });
}

int tmq_hc_loc_GetAuxFlag() {
  const TmqHcLocState* L = tmq_hc_loc_GetState();
  return L != nullptr && (L->promptOption & kPromptSuspended) ? 1 : 0;
}

TmqLocOutput* tmq_hc_loc_GetAux() {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  return L != nullptr ? &L->spare : nullptr;
}

// Bit 0 set means running, and bits 1 and 2 then switch parts off: 1 follows the route and records
// the track, 3 drops route following, 5 drops track recording. With bit 0 clear the other bits are
// ignored and the update returns early as suspended.
int tmq_hc_loc_SetInputMode(TmqHcLocState* L, int32_t mode) {
  if (L == nullptr) return kLocResultNoState;
  uint32_t& f = L->input.flags;
  if (mode & 1) {
    f &= ~kLocFlagSuspended;
    f = (mode & 2) ? (f & ~kLocFlagFollowRoute) : (f | kLocFlagFollowRoute);
    f = (mode & 4) ? (f | kLocFlagTrackOff) : (f & ~kLocFlagTrackOff);
  } else {
    f &= ~kLocFlagFollowRoute;
    f |= kLocFlagSuspended | kLocFlagTrackOff;
  }
  return 0;
}

// Overwrites the two status fields of the matched output in place. Values are cut to 3 and 2 bits,
// so a match class of 9 is stored as 1. The next output the update accepts replaces them.
int tmq_hc_loc_SetMatchMode(TmqHcLocState* L, int32_t match_class_value, int32_t gps_state_value) {
  if (L == nullptr) return kLocResultBadArgument;
  uint32_t& st = L->matched.output.status;
  st = (st & ~kOutKindMask) | ((static_cast<uint32_t>(match_class_value) & 0x7) << kOutKindShift);
  st = (st & ~kOutStateMask) | ((static_cast<uint32_t>(gps_state_value) & 0x3) << kOutStateShift);
  return 0;
}
