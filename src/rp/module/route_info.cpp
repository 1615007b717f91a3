// Record-by-record reads of the held route and the module's small settings.
#include "rp/module/route_info.h"

#include <algorithm>
#include <cstring>

#include "core/core_block.h"
#include "rp/module/module_state.h"
#include "rp/module/route_link_list.h"
#include "util/byte_io.h"

namespace {

constexpr size_t kMaxListed = 8;
// A truck-check mask at or below this value is not the planner's.
constexpr int32_t kTruckMaskKept = -2;
// Fields of the 16-byte date record.
constexpr size_t kDateYear = 0, kDateMonth = 4, kDateDay = 8;

// The planner callbacks (two search observers, the progress callback). The
// record outlives the module's state: callbacks set before the engine exists
// reach the planner when the module starts.
constexpr int kPlanCallbackWords = 3;
constexpr int kProgressWord = 2;
void* g_plan_callbacks[kPlanCallbackWords] = {};

// A caller's {int32 count, count x int32} list, at most 8 kept; null: empty.
std::vector<int32_t> read_list(intptr_t value) {
  std::vector<int32_t> out;
  if (value == 0) return out;
  const auto* words = reinterpret_cast<const int32_t*>(value);
  const int32_t n = std::clamp<int32_t>(words[0], 0, static_cast<int32_t>(kMaxListed));
  out.assign(words + 1, words + 1 + n);
  return out;
}

}  // namespace

int32_t tmq_hc_rp_GetRouteLink(int16_t segment, int16_t link, TmqRouteLink* out) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (out == nullptr) return kRpmBadArgument;
  if (s == nullptr || s->store.valid == 0) return kRouteInfoNoRoute;
  if (segment < 0 || segment >= s->store.head.segmentCount) return -1;
  const TmqRouteSegment& seg = s->store.segments[segment];
  if (link < 0 || link >= tmq_rp_SegLinkCount(seg)) return -2;
  *out = s->store.links[seg.firstLink + link];
  return 0;
}

int32_t tmq_hc_rp_GetRouteSegment(int32_t segment, TmqRouteSegment* out) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (out == nullptr) return kRpmBadArgument;
  if (s == nullptr || s->store.valid == 0) return kRouteInfoNoRoute;
  if (segment < 0 || segment >= s->store.head.segmentCount) return -1;
  *out = s->store.segments[segment];
  out->firstLink = 0;
  return 0;
}

int32_t tmq_hc_rp_GetShapeItem(int32_t index, TmqShapeItem* out) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (out == nullptr) return kRpmBadArgument;
  if (s == nullptr || s->store.valid == 0) return kRouteInfoNoRoute;
  const TmqRouteLinkList& list = *tmq_hc_rp_RouteLinks(s);
  if (index < 0 || index >= static_cast<int32_t>(list.entries.size())) return -1;
  *out = {list.entries[index].linkRef, list.entries[index].cellId};
  return 0;
}

int32_t tmq_hc_rp_GetRouteCounts(int32_t* items, int32_t* segments) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  const bool held = s->store.valid != 0;
  if (items != nullptr) *items = held ? static_cast<int32_t>(tmq_hc_rp_RouteLinks(s)->entries.size()) : 0;
  if (segments != nullptr) *segments = held ? s->store.head.segmentCount : 0;
  return held ? 0 : kRouteInfoNoItems;
}

int32_t tmq_hc_rp_FindShapeItems(int32_t cell, int16_t link, TmqShapeItem* out, int32_t* count) {
  if (count == nullptr) return kRpmBadArgument;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  const TmqRouteLinkList* list = s != nullptr && s->store.valid != 0 ? tmq_hc_rp_RouteLinks(s) : nullptr;
  if (list == nullptr || list->entries.empty()) return kRouteInfoNoItems;
  int32_t last = -1;
  const int32_t first = tmq_hc_rp_FindLinkEntries(cell, link, &last);
  if (first < 0 || last < first) return 1;
  if (out == nullptr) {
    *count = last - first + 1;
    return 0;
  }
  if (*count <= 0) return kRpmBadArgument;
  const int32_t n = std::min(*count, last - first + 1);
  for (int32_t i = 0; i < n; ++i) out[i] = {list->entries[first + i].linkRef, list->entries[first + i].cellId};
  *count = n;
  return 0;
}

void tmq_hc_rp_HandSettingsToPlanner(TmqHcRpState* s) {
  if (s == nullptr) return;
  tmq_rp_SetTimeRestrictions(&s->planner, (s->flags & kRpfTimeRules) != 0 ? 1 : 0);
  if (s->truckMask > kTruckMaskKept) tmq_rp_SetTruckCheckMask(&s->planner, static_cast<uint32_t>(s->truckMask));
  // The date record: year, month and day words, then words the planner does
  // not read.
  TmqRpDate date;
  date.year = rd_i32(s->optionRecord + kDateYear);
  date.month = rd_i32(s->optionRecord + kDateMonth);
  date.day = rd_i32(s->optionRecord + kDateDay);
  tmq_rp_SetDate(&s->planner, &date);
}

int32_t tmq_hc_rp_SetDate(const uint8_t* record) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (record != nullptr) std::memcpy(s->optionRecord, record, sizeof s->optionRecord);
  else std::memset(s->optionRecord, 0, sizeof s->optionRecord);
  tmq_hc_rp_HandSettingsToPlanner(s);
  return 0;
}

int32_t tmq_hc_rp_SetTimeRestrictions(int32_t on) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  s->flags = on != 0 ? (s->flags | kRpfTimeRules) : (s->flags & ~kRpfTimeRules);
  tmq_hc_rp_HandSettingsToPlanner(s);
  return 0;
}

int32_t tmq_hc_rp_SetTruckCheckMask(int32_t mask) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  s->truckMask = mask;
  tmq_hc_rp_HandSettingsToPlanner(s);
  return 0;
}

int32_t tmq_hc_rp_SetPlanOption(int32_t type, intptr_t value) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return -1;
  const void* pointer = reinterpret_cast<const void*>(value);
  switch (type) {
    case 0:
      s->onlineRef = pointer != nullptr ? *static_cast<const TmqMapPoint*>(pointer) : TmqMapPoint{};
      return 0;
    case 1:
      s->fallbackMasks = read_list(value);
      return 0;
    case 2:
      s->typeBits.clear();
      for (int32_t mask : read_list(value)) s->typeBits.push_back(static_cast<uint32_t>(mask));
      return 0;
    case 3:
      if (pointer != nullptr) std::memcpy(s->altVehicleRecord, pointer, sizeof s->altVehicleRecord);
      else std::memset(s->altVehicleRecord, 0, sizeof s->altVehicleRecord);
      return 0;
    case 4:
      s->avoidKind = (s->avoidKind & ~31u) | (static_cast<uint32_t>(value) & 31u);
      return 0;
    case 5: {
      const uint32_t mode = value == 20 ? 1u : (value == 21 ? 2u : 0u);
      s->options = (s->options & ~(3u << 30)) | (mode << 30);
      return 0;
    }
    case 6: s->altClassTable = pointer; return 0;
    case 7: s->weightTable = pointer; return 0;
    case 8:
      if (pointer != nullptr) {
        const auto* limits = static_cast<const int32_t*>(pointer);
        s->overlapHigh = static_cast<uint32_t>(limits[0]);
        s->overlapLow = static_cast<uint32_t>(limits[1]);
      }
      return 0;
    case 9: s->timePruning = pointer; return 0;
    case 10: s->distancePruning = pointer; return 0;
    case 11: s->kindNames = pointer; return 0;
    case 12: s->labelNames = pointer; return 0;
    case 13: s->numerals = pointer; return 0;
    default: return -1;
  }
}

int32_t tmq_hc_rp_GetReferencePosition(int32_t flag, TmqMapPoint* out) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (flag != 0) return -1;
  if (s == nullptr || out == nullptr) return kRpmBadArgument;
  *out = s->onlineRef;
  return 0;
}

int32_t tmq_hc_rp_GetPlanCallbacks(void** out) {
  if (out == nullptr) return kRpmBadArgument;
  TmqCore* core = tmq_hc_GetCore();
  tmq_hc_Lock(core);
  std::copy(std::begin(g_plan_callbacks), std::end(g_plan_callbacks), out);
  tmq_hc_Unlock(core);
  return 0;
}

int32_t tmq_hc_rp_SetPlanCallbacks(void* const* record) {
  if (record == nullptr) return kRpmBadArgument;
  TmqCore* core = tmq_hc_GetCore();
  tmq_hc_Lock(core);
  std::copy(record, record + kPlanCallbackWords, g_plan_callbacks);
  tmq_hc_rp_ApplyPlanCallbacks(tmq_hc_rp_GetState());
  tmq_hc_Unlock(core);
  return 0;
}

void tmq_hc_rp_ApplyPlanCallbacks(TmqHcRpState* s) {
  if (s == nullptr) return;
  std::copy(std::begin(g_plan_callbacks), std::end(g_plan_callbacks), s->planCallbacks);
  s->planner.progress = reinterpret_cast<TmqRpProgressFn>(g_plan_callbacks[kProgressWord]);
}
