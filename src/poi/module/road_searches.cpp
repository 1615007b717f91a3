// Road-name search and the crossings of a chosen road (mode 8) over the
// district's road-crossing file. The roads go into list 1 from its start, the
// crossings into its last crossing-capacity entries.
#include "poi/crossing_data.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/search_engine.h"

namespace {

// Searches roads by name and lists the crossings of one found road. A road search keeps its
// keyword, matcher and district in the module state, so a crossing search can repeat it when the
// road data is gone. The road search has to come first, because crossings are asked for by a
// road's index in its results. Both results share list 1 but not their entries, and a search that
// completes reports its count to the host.
TmqPoiModuleState* S() { return tmq_poi_GetState(); }

bool holds_roads(const TmqPoiModuleState* s) { return tmq_poi_ListMode(s) == kTmqPoiModeRoads; }

// Entries left for roads: a list of 500 with 100 for crossings leaves 400.
int32_t road_room(const TmqPoiModuleState* s) {
  const int32_t n = s->settings.list_capacity - s->settings.crossing_capacity;
  return n > 0 ? n : 0;
}

}  // namespace

int32_t tmq_poi_SearchRoads(const char16_t* keyword, int matcher, int32_t district) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return 0;
  // A repeated search passes the saved buffer itself; equal addresses mean the saved values
  // already hold and the buffer must not be copied onto itself.
  if (keyword != s->road_keyword) {
    tmq_poi_SetField(&s->flags, kTmqPoiFlagRoadMatcherShift, 7, static_cast<uint32_t>(matcher));
    tmq_poi_CopyName(s->road_keyword, 32, keyword);
    s->road_district = district;
  }
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(keyword, matcher, &m) == 0) return 0;
  if (tmq_poi_PrepareSearch(kTmqPoiModeRoads, m.kind == 1, district) != 0) return 0;
  s->road_count = 0;
  s->selected_road = -1;
  const bool narrow = m.kind == 1;
  const void* text = narrow ? static_cast<const void*>(m.narrow) : static_cast<const void*>(m.text);
  const int32_t found = tmq_poi_RoadNameSearch(text, narrow ? 1 : 0, district > 0 ? 1 : 0, &district);
  const int32_t n = found > 0 ? (found < road_room(s) ? found : road_room(s)) : 0;
  for (int32_t i = 0; i < n && s->list1 != nullptr; ++i) {
    if (tmq_poi_GetRoadResult(i, &s->list1[i]) != 0) break;
    s->road_count = i + 1;
  }
  tmq_poi_SetField(&s->flags, kTmqPoiFlagListModeShift, 0x1F, kTmqPoiModeRoads);
  tmq_poi_SetField(&s->flags, kTmqPoiFlagAppliedShift, 0xF, 0);
  tmq_poi_NotifyHost(kTmqPoiMsgList1, s->road_count, s->road_count);
  return s->road_count;
}

int32_t tmq_poi_SearchCrossings(int32_t road, const char16_t* keyword, int matcher) {
  TmqPoiModuleState* s = S();
  if (!s->ready || road < 0 || road >= s->road_count) return 0;
  if (!holds_roads(s)) {
    if (tmq_poi_CurrentMode(s) != kTmqPoiModeRoads) return 0;
  } else if (tmq_poi_CurrentMode(s) != kTmqPoiModeRoads) {
    // The road data was freed: search the saved roads again.
    const int saved = static_cast<int>((s->flags >> kTmqPoiFlagRoadMatcherShift) & 7);
    // The repeat refills list 1 and may find fewer roads, so the index is tested again against the
    // new count.
    if (road >= tmq_poi_SearchRoads(s->road_keyword, saved, s->road_district)) return 0;
  }
  s->list1_count = 0;
  s->selected_road = road;
  TmqPoiMatcher m;
  if (tmq_poi_SelectMatcher(keyword, matcher, &m) == 0) {
    tmq_poi_NotifyHost(kTmqPoiMsgList1, 0, 0);
    return 0;
  }
  const bool narrow = m.kind == 1;
  const void* text = narrow ? static_cast<const void*>(m.narrow) : static_cast<const void*>(m.text);
  const int32_t found = tmq_poi_ListCrossings(road, text, narrow ? 1 : 0);
  const int32_t room = s->settings.crossing_capacity;
  const int32_t n = found > 0 ? (found < room ? found : room) : 0;
  // Crossings start behind the room for roads, so the roads stay listed while one is open.
  TmqPoiResult* area = s->list1 != nullptr ? s->list1 + road_room(s) : nullptr;
  for (int32_t i = 0; i < n && area != nullptr; ++i) {
    if (tmq_poi_GetCrossingResult(i, &area[i]) != 0) break;
    s->list1_count = i + 1;
  }
  tmq_poi_NotifyHost(kTmqPoiMsgList1, s->list1_count, s->list1_count);
  return s->list1_count;
}

int32_t tmq_poi_LeaveCrossings() {
  TmqPoiModuleState* s = S();
  if (!holds_roads(s)) return 0;
  // Only the selection is dropped; the roads are still in list 1 and need no new search.
  s->selected_road = -1;
  return s->road_count;
}
