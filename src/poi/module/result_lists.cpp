// The POI module's result lists: ending a search and freeing its data, the
// sort orders of list 1 and the letter index of the district results, the
// counts, and the hand-out of results with their detail records.
#include <atomic>
#include <cstring>

#include "dal/aux_db.h"
#include "poi/detail_access.h"
#include "poi/module/poi_module.h"
#include "poi/module/poi_module_internal.h"
#include "poi/online_module.h"
#include "poi/poi_index.h"
#include "poi/search_engine.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/pinyin.h"
#include "util/sort.h"
#include "util/strings.h"

namespace {

// Holds a second copy of the mode kept in the state's flag word. tmq_poi_SetCurrentMode writes
// both, so a thread without the core lock can read the mode here without touching the flag word.
// Changing the mode bits directly would leave this copy behind, and a cancel would then act on the
// wrong search.
std::atomic<int> g_live_mode{0};

constexpr uint32_t kOrderMask = 0xF;
// The position is fixed here while the order field is placed by kTmqPoiFlagOrderShift, so the two
// must be changed together.
constexpr uint32_t kMarkedFirst = 1u << 19;  // bit 3 of the requested order
// Stands in a result's score until a distance has been worked out; real distances overwrite it.
constexpr int32_t kNoDistance = -1;
constexpr int32_t kSecondNameRadius = 20;  // metres: the road a result stands on

TmqPoiModuleState* S() { return tmq_poi_GetState(); }

// The top byte of the flag word must equal exactly 1; another nonzero value there does not count
// as marked.
bool member_flag(const TmqPoiResult& r) { return ((r.flag >> 24) & 0xFF) == 1; }

// The marked-first rule: a result with member entries sorts before one without.
int marked_first(const TmqPoiResult& a, const TmqPoiResult& b) {
  // Zero means "no decision": the rule is off, or both results are alike, and the comparator goes
  // on to its own criterion.
  if (!(S()->flags & kMarkedFirst)) return 0;
  const bool ma = member_flag(a), mb = member_flag(b);
  return ma == mb ? 0 : ma ? -1 : 1;
}

// Last criterion of the list 1 comparators. Two different positions never compare equal, so
// results that tie otherwise stay in the order they were found, whatever the sort does with equal
// elements.
int by_position(uint16_t a, uint16_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Takes non-const results because the comparison is given the addresses of both flag words.
int match_quality(TmqPoiResult& a, TmqPoiResult& b) {
  return tmq_util_CompareNameKeys(a.name, b.name, &a.flag, &b.flag);
}

// Distances are computed on first use and kept in the score, so a result that takes part in many
// comparisons is measured once. The reference point must be set before this runs;
// tmq_poi_SortResults checks that.
int cmp_distance(const void* pa, const void* pb) {
  const uint16_t ia = *static_cast<const uint16_t*>(pa), ib = *static_cast<const uint16_t*>(pb);
  TmqPoiResult &a = S()->list1[ia], &b = S()->list1[ib];
  if (int m = marked_first(a, b)) return m;
  const int32_t da = tmq_poi_CacheDistance(&a, S()->reference), db = tmq_poi_CacheDistance(&b, S()->reference);
  if (da != db) return da < db ? -1 : 1;
  return by_position(ia, ib);
}

int cmp_match(const void* pa, const void* pb) {
  const uint16_t ia = *static_cast<const uint16_t*>(pa), ib = *static_cast<const uint16_t*>(pb);
  TmqPoiResult &a = S()->list1[ia], &b = S()->list1[ib];
  if (int m = marked_first(a, b)) return m;
  if (int q = match_quality(a, b)) return q;
  return by_position(ia, ib);
}

int cmp_name(const void* pa, const void* pb) {
  const uint16_t ia = *static_cast<const uint16_t*>(pa), ib = *static_cast<const uint16_t*>(pb);
  TmqPoiResult &a = S()->list1[ia], &b = S()->list1[ib];
  if (int m = marked_first(a, b)) return m;
  if (int n = tmq_util_WcsCmpPinyin(a.name, b.name)) return n;
  return by_position(ia, ib);
}

int cmp_match_then_name(const void* pa, const void* pb) {
  const uint16_t ia = *static_cast<const uint16_t*>(pa), ib = *static_cast<const uint16_t*>(pb);
  TmqPoiResult &a = S()->list1[ia], &b = S()->list1[ib];
  if (int m = marked_first(a, b)) return m;
  if (int q = match_quality(a, b)) return q;
  if (int n = tmq_util_WcsCmpPinyin(a.name, b.name)) return n;
  return by_position(ia, ib);
}

// Leaves the found order intact except for moving marked results to the front, which happens when
// bit 3 of the order is set.
int cmp_found_order(const void* pa, const void* pb) {
  const uint16_t ia = *static_cast<const uint16_t*>(pa), ib = *static_cast<const uint16_t*>(pb);
  if (int m = marked_first(S()->list1[ia], S()->list1[ib])) return m;
  return by_position(ia, ib);
}

// Compares districts, not list 1, and has no position tie-break: the order of districts that
// compare equal is left to the sort.
int cmp_district_name(const void* pa, const void* pb) {
  const uint16_t ia = *static_cast<const uint16_t*>(pa), ib = *static_cast<const uint16_t*>(pb);
  return tmq_util_WcsCmpPinyinInitial(S()->districts[ia].text, S()->districts[ib].text);
}

// Makes place i show result i again, which undoes an earlier sort without moving any result.
// Positions are 16-bit, so a list must not hold more than 65536 entries.
void reset_order(TmqPoiModuleState* s, int32_t count) {
  for (int32_t i = 0; i < count; ++i) s->order[i] = static_cast<uint16_t>(i);
}

// The name order and the letter index of the district results. Result p's
// score word names the result at place p of the name order.
int build_letter_index(TmqPoiModuleState* s) {
  const int32_t n = s->district_count;
  if (n <= 0) return kTmqPoiModEmpty;
  // An index already built is reused as it is. Code that refills the district results has to clear
  // this flag, or letters and scores of the former list would be served.
  if (s->flags & kTmqPoiFlagLetterIndex) return 0;
  auto* order = static_cast<uint16_t*>(tmq_poi_Alloc(int64_t{n} * 2));
  if (order == nullptr) return kTmqPoiModFailed;
  for (int32_t i = 0; i < n; ++i) order[i] = static_cast<uint16_t>(i);
  uint16_t swap;
  tmq_util_BubbleSort(order, n, 2, cmp_district_name, &swap);
  // The results themselves do not move. With the names C, A, B at positions 0, 1, 2 the order is
  // 1, 2, 0, so the scores become 1, 2, 0, and the first name in order is found through
  // districts[0].score = 1.
  for (int32_t p = 0; p < n; ++p) s->districts[p].score = order[p];
  for (int i = 0; i < 26; ++i) {
    // A letter without districts keeps first place -1 and count 0.
    s->letter_first[i] = -1;
    s->letter_count[i] = 0;
  }
  // Walking from the end lets the last write for a letter be its lowest place. With initials A, B,
  // B at places 0, 1, 2, B is first set to 2 and then to 1, with a count of 2.
  for (int32_t p = n - 1; p >= 0; --p) {
    char initial[8] = {};
    tmq_util_GetPinyinInitial(s->districts[order[p]].text, initial, sizeof initial);
    const char c = initial[0];
    // A name whose initial is not a capital A to Z stays in the name order but belongs to no
    // letter.
    if (c >= 'A' && c <= 'Z') {
      s->letter_first[c - 'A'] = p;
      s->letter_count[c - 'A']++;
    }
  }
  tmq_poi_Free(order);
  // Set last, so that a failed allocation leaves the index marked as not built and the next call
  // tries again.
  s->flags |= kTmqPoiFlagLetterIndex;
  return 0;
}

// Tests bit 0 alone, so bit 3 makes no difference: order 9, which is order 1 with marked results
// first, needs the reference point just as order 1 does.
bool distance_order(uint32_t order) { return (order & 1) != 0; }

// The detail's second name: the map's road next to the result, when one is.
void road_name_into(TmqPoiResultDetail* d, const TmqPoiResult& r) {
  const TmqMapPoint at{r.x, r.y};
  // The capacity is given in characters, not bytes.
  tmq_poi_NearestRoadName(&at, kSecondNameRadius, d->second_name,
                          static_cast<int32_t>(sizeof d->second_name / sizeof d->second_name[0]), nullptr, 0);
}

void direction_into(TmqPoiResultDetail* d, const TmqPoiResult& r, const TmqMapPoint& to, int32_t heading) {
  const TmqMapPoint at{r.x, r.y};
  const int32_t code = tmq_geo_DirectionCode(&at, &to, heading);
  // Replaces the low byte alone, since bits 8-21 may hold an online result's word. A direction
  // word of 0x1205 with code 3 becomes 0x1203.
  d->direction = (d->direction & ~0xFFu) | (static_cast<uint32_t>(code) & 0xFF);
}

// The district name of a listed result, its code looked up at its position
// when it has none yet.
void district_into(TmqPoiResult* listed, TmqPoiResultDetail* d, TmqPoiResult* out) {
  // The code found is stored in the listed result, so a later fetch skips the lookup. The caller
  // has already copied the result to out, which is why out gets the code too. If the lookup fails,
  // the code stays as it was and the district name is not filled in.
  if (listed->district <= 0) {
    int32_t code = 0;
    if (tmq_dal_get_district_at_point(listed->x, listed->y, &code) == 0 && code > 0) listed->district = code;
    out->district = listed->district;
  }
  if (listed->district <= 0 || d == nullptr) return;
  TmqDistrictInfo info{};
  if (tmq_poi_GetDistrictInfo(listed->district, &info, nullptr) == 0) tmq_poi_CopyName(d->district_name, 32, info.text);
}

}  // namespace

void tmq_poi_SetCurrentMode(TmqPoiModuleState* s, int mode) {
  tmq_poi_SetField(&s->flags, 0, kTmqPoiFlagModeMask, static_cast<uint32_t>(mode));
  g_live_mode.store(mode);
}
int tmq_poi_LiveMode() { return g_live_mode.load(); }

int32_t tmq_poi_CacheDistance(TmqPoiResult* r, const TmqMapPoint& from) {
  // A stored distance is returned even when `from` has changed since. After the reference point
  // moves, the scores must be put back to -1 before distances are asked for again.
  if (r->score == kNoDistance) r->score = tmq_geo_MapDistanceInt(from.x, from.y, r->x, r->y);
  return r->score;
}

// Runs without the core lock: it reads only the live mode and raises the
// engine's cancel flag, which a search on the core worker polls.
int tmq_poi_ResetResults() {
  const TmqPoiModuleState* s = S();
  switch (tmq_poi_LiveMode()) {
    case kTmqPoiModeKeyword:
    case kTmqPoiModeKeywordAll:
      if (tmq_poi_OnlineList1Active()) tmq_poi_StopOnlineList1();
      if (s->settings.options & kTmqPoiOptKeywordEngine) tmq_poi_CancelSearch();
      break;
    case kTmqPoiModeRoads:
      tmq_poi_AbortSearch();
      break;
    case kTmqPoiModeCategoryNear:
    case kTmqPoiModeCategoryRoute:
    case kTmqPoiModeKeywordNear:
      if (tmq_poi_OnlineList2Active()) tmq_poi_StopOnlineList2();
      break;
    default:
      break;
  }
  return 0;
}

int tmq_poi_FreeResults() {
  TmqPoiModuleState* s = S();
  int status = 0;
  switch (tmq_poi_CurrentMode(s)) {
    case kTmqPoiModeKeyword:
    case kTmqPoiModeKeywordAll:
      // An online list holds no search data open.
      if (tmq_poi_OnlineList1Active()) break;
      if (s->settings.options & kTmqPoiOptIndexEngine) status = tmq_poi_CloseIndex();
      if (s->settings.options & kTmqPoiOptKeywordEngine) status = tmq_poi_CloseDistrictData();
      break;
    case kTmqPoiModeRoads:
      if (tmq_poi_OnlineList1Active()) break;
      status = tmq_poi_ReleaseSearchData();
      break;
    default:
      break;
  }
  // Comes after the switch, which needs the old mode to pick what to close. The mode is cleared
  // and the request freed even when closing fails; the status still reports the failure.
  tmq_poi_SetCurrentMode(s, 0);
  tmq_poi_FreeRequest();
  return status;
}

// Checks that the module is ready first; tmq_poi_FreeResults itself makes no such check.
int tmq_poi_ClearResults() { return S()->ready ? tmq_poi_FreeResults() : kTmqPoiModNoState; }

int tmq_poi_StopSearch() {
  tmq_poi_ResetResults();
  return 0;
}

// Records the order without sorting. The sort runs later, when tmq_poi_FetchResult or
// tmq_poi_ResultIndex finds a requested order that has not been applied.
int tmq_poi_SetSortOrder(int32_t order) {
  TmqPoiModuleState* s = S();
  if (!s->ready) return kTmqPoiModNoState;
  // Online lists come in the service's order: only order 1 (by distance) is
  // taken, and the district results keep theirs.
  if ((s->settings.options & kTmqPoiOptOnline) != 0 && tmq_poi_CurrentMode(s) != kTmqPoiModeDistrictAll &&
      order != 1) {
    // A refused order does not leave the former one standing: the requested order becomes 0, which
    // asks for no sort.
    tmq_poi_SetField(&s->flags, kTmqPoiFlagOrderShift, kOrderMask, 0);
    return kTmqPoiModNoState;
  }
  tmq_poi_SetField(&s->flags, kTmqPoiFlagOrderShift, kOrderMask, static_cast<uint32_t>(order));
  return 0;
}

// A result of 0 means either that no order is requested or that the module is not ready.
int32_t tmq_poi_GetSortOrder() {
  const TmqPoiModuleState* s = S();
  return s->ready ? static_cast<int32_t>((s->flags >> kTmqPoiFlagOrderShift) & kOrderMask) : 0;
}

// Sorts the 16-bit positions in s->order, not the results, so pointers into list 1 and the detail
// entries that go by position stay valid. For the district results, order 2 builds the letter
// index and other orders do nothing.
int tmq_poi_SortResults(int mode, int32_t order) {
  TmqPoiModuleState* s = S();
  const uint32_t o = static_cast<uint32_t>(order) & kOrderMask;
  if (mode == kTmqPoiModeDistrictAll) return o == 2 ? build_letter_index(s) : 0;
  if (mode != kTmqPoiModeKeyword && mode != kTmqPoiModeKeywordAll) return kTmqPoiModFailed;
  const int32_t n = s->list1_count;
  if (n <= 0) return kTmqPoiModEmpty;
  // Only the distance orders need the reference point.
  if (distance_order(o) && (s->reference.x == 0 || s->reference.y == 0)) return kTmqPoiModNoReference;
  // The list is not sorted again while the order is the one last applied. Code that refills list 1
  // must therefore reset the applied order, or the new results would be shown through the old
  // positions.
  if (o == ((s->flags >> kTmqPoiFlagAppliedShift) & kOrderMask)) return 0;
  tmq_poi_SetField(&s->flags, kTmqPoiFlagAppliedShift, kOrderMask, o);
  TmqSortCompare cmp = nullptr;
  // The low three bits choose the comparator; bit 3 is left to the marked-first rule. Order 10 (8
  // + 2) thus sorts by name within the marked results, then within the rest.
  switch (o & 7) {
    case 6:
    case 7:
      cmp = cmp_match_then_name;
      break;
    case 1:
    case 3:
    case 5:
      cmp = cmp_distance;
      break;
    case 4:
      // The first result's mark decides for the whole list; it exists because an empty list has
      // returned above. With the mark set, order 4 goes back to the found order, and order 12 (8 +
      // 4) does so with marked results first.
      if (!(s->list1[0].flag & kTmqPoiMarkPinyin)) {
        cmp = cmp_match;
      } else if (o & 8) {
        cmp = cmp_found_order;
      } else {
        reset_order(s, n);
        return 0;
      }
      break;
    case 2:
      cmp = cmp_name;
      break;
    default:
      return 0;
  }
  // The comparators read the requested order's bit 3 from the flag word.
  const uint32_t saved = s->flags;
  // The order passed in may differ from the requested one. If 1 is requested and 10 is passed, the
  // field holds 10 during the sort and 1 again afterwards. Just this field is restored from the
  // saved word; the other bits keep their present values.
  tmq_poi_SetField(&s->flags, kTmqPoiFlagOrderShift, kOrderMask, o);
  tmq_util_Sort(s->order, static_cast<size_t>(n), sizeof(uint16_t), cmp);
  s->flags = (s->flags & ~(kOrderMask << kTmqPoiFlagOrderShift)) | (saved & (kOrderMask << kTmqPoiFlagOrderShift));
  return 0;
}

// An unlisted mode gives -1, which differs from the 0 of an empty list.
int32_t tmq_poi_GetResultCount(int mode) {
  const TmqPoiModuleState* s = S();
  switch (mode) {
    case kTmqPoiModeKeyword:
    case kTmqPoiModeKeywordAll:
      // Online answers change the count on the service's thread.
      return tmq_poi_OnlineListCount(1, &s->list1_count);
    case kTmqPoiModeDistricts:
    case kTmqPoiModeDistrictAll:
    case kTmqPoiModeDistrictName:
      return s->district_count;
    case kTmqPoiModeRoads:
      // With no road selected the list shows the roads; once one is selected it shows that road's
      // crossings, counted in list1_count.
      return s->selected_road < 0 ? s->road_count : s->list1_count;
    case kTmqPoiModeCategoryNear:
    case kTmqPoiModeCategoryRoute:
    case kTmqPoiModeKeywordNear:
    case kTmqPoiModeKeywordRoute:
      return tmq_poi_OnlineListCount(2, &s->list2_count);
    default:
      return -1;
  }
}

// Resets counts and leaves the entries, the sort order and the letter index flag as they are.
void tmq_poi_ClearResultCount(int mode) {
  TmqPoiModuleState* s = S();
  switch (mode) {
    case kTmqPoiModeKeyword:
    case kTmqPoiModeKeywordAll:
    case kTmqPoiModeOnline:
      s->list1_count = 0;
      break;
    case kTmqPoiModeDistricts:
    case kTmqPoiModeDistrictAll:
    case kTmqPoiModeDistrictName:
      s->district_count = 0;
      break;
    case kTmqPoiModeRoads:
      s->list1_count = 0;
      s->road_count = 0;
      // Returns to the road list; a selection left in place would make tmq_poi_GetResultCount
      // report crossings.
      s->selected_road = -1;
      break;
    case kTmqPoiModeCategoryNear:
    case kTmqPoiModeCategoryRoute:
    case kTmqPoiModeKeywordNear:
    case kTmqPoiModeKeywordRoute:
      s->list2_count = 0;
      break;
    default:
      break;
  }
}

// Lends list 1 itself, not a copy, for the caller to fill up to the capacity in entries. The
// counts are emptied first, so the caller has to set them once the entries are in. With a null
// capacity or a module that is not ready, nothing is cleared.
TmqPoiResult* tmq_poi_TakeResultArray(int32_t* capacity) {
  TmqPoiModuleState* s = S();
  if (!s->ready || capacity == nullptr) return nullptr;
  s->list1_count = 0;
  s->road_count = 0;
  s->selected_road = -1;
  *capacity = s->settings.list_capacity;
  return s->list1;
}

namespace {
// An online result's word (three values in its low 14 bits) goes to bits
// 8-21 of the detail's direction word, its value to the detail's value.
void online_into(TmqPoiResultDetail* detail, const TmqPoiResult& r) {
  // The bits are or-ed in, so they must be zero beforehand; the fetch functions clear the detail
  // first. A handle of 3 adds 0x300 and leaves the direction code in the low byte alone.
  detail->direction |= (static_cast<uint32_t>(r.handle) & 0x3FFFu) << 8;
  detail->value = static_cast<int32_t>(r.kind);
}
}  // namespace

int tmq_poi_FetchResult(int32_t index, TmqPoiResult* out, TmqPoiResultDetail* detail) {
  TmqPoiModuleState* s = S();
  if (out == nullptr) return kTmqPoiModNull;
  if (index < 0) return kTmqPoiModNegative;
  if (!s->ready) return kTmqPoiModNoState;
  // Cleared before the list is looked at, so the later error returns leave a zeroed detail rather
  // than old contents.
  if (detail != nullptr) std::memset(detail, 0, sizeof *detail);
  TmqPoiResult* listed = nullptr;
  const int list_mode = tmq_poi_ListMode(s);
  if (list_mode == kTmqPoiModeKeyword || list_mode == kTmqPoiModeKeywordAll) {
    // An online list: a result of a page not yet here is asked for (60).
    const bool online = tmq_poi_OnlineList1Active();
    if (online) {
      // Must come before the bounds check: an index on a page still to arrive may lie beyond the
      // present count and would be refused instead of requested.
      if (const int page = tmq_poi_CheckOnlinePage1(index); page != 0) return page;
    }
    if (index >= s->list1_count) return kTmqPoiModBeyond;
    const uint32_t requested = (s->flags >> kTmqPoiFlagOrderShift) & kOrderMask;
    // An online list keeps the service's order and is not sorted here. An order of 8 alone also
    // skips the sort, as its low three bits are zero.
    if ((requested & 7) && !online) {
      if (tmq_poi_SortResults(list_mode, static_cast<int32_t>(requested)) != 0) return kTmqPoiModFailed;
    }
    // The index is a place in the shown order. With s->order = 2, 0, 1, index 0 gives list1[2].
    listed = &s->list1[s->order[index]];
    // Done before the copy below, so that out carries the distance in its score as well.
    if (s->reference.x != 0 && s->reference.y != 0) tmq_poi_CacheDistance(listed, s->reference);
    *out = *listed;
    if (detail != nullptr && s->reference.x != 0 && s->reference.y != 0)
      direction_into(detail, *listed, s->reference, -1);
    if (detail != nullptr) road_name_into(detail, *listed);
    if (detail != nullptr && online) online_into(detail, *listed);
  } else if (list_mode == kTmqPoiModeRoads) {
    if (s->selected_road < 0 || s->road_count <= 0) {
      if (index >= s->road_count) return kTmqPoiModBeyond;
      listed = &s->list1[index];
    } else {
      if (index >= s->list1_count) return kTmqPoiModBeyond;
      // Crossings occupy the last crossing_capacity slots of list 1, which keeps the roads at the
      // front readable. With capacities of 1000 and 200, crossing 5 is list1[805].
      listed = &s->list1[index + s->settings.list_capacity - s->settings.crossing_capacity];
    }
    *out = *listed;
    // For a crossing, the second name is that of the selected road, read from its slot at the
    // front of the list.
    if (detail != nullptr && s->selected_road >= 0)
      tmq_poi_CopyName(detail->second_name, 32, s->list1[s->selected_road].name);
  } else {
    return kTmqPoiModFailed;
  }
  district_into(listed, detail, out);
  return 0;
}

// Serves list 2, which has no sort order: the index is the position in the list. Unlike
// tmq_poi_FetchResult, it leaves the detail untouched when it returns an error.
int tmq_poi_FetchCategoryResult(int32_t index, int32_t heading_flag, TmqPoiResult* out, TmqPoiResultDetail* detail) {
  TmqPoiModuleState* s = S();
  if (out == nullptr) return kTmqPoiModNull;
  if (index < 0) return kTmqPoiModNegative;
  if (!s->ready) return kTmqPoiModNoState;
  // An online list: a result of a page not yet here is asked for (60).
  const bool online = tmq_poi_OnlineList2Active();
  if (online) {
    if (const int page = tmq_poi_CheckOnlinePage2(index); page != 0) return page;
  }
  if (index >= s->list2_count) return kTmqPoiModBeyond;
  TmqPoiResult* listed = &s->list2[index];
  *out = *listed;
  if (detail != nullptr) {
    std::memset(detail, 0, sizeof *detail);
    if (s->flags & kTmqPoiFlagAlongRoute) {
      // Along a route the direction byte was stored with the result, in bits 8-15 of its flag
      // word, and no reference point is needed.
      detail->direction = (listed->flag >> 8) & 0xFF;
    } else if (s->list2_reference.x != 0 || s->list2_reference.y != 0) {
      int32_t heading = -1;
      TmqMapPoint at{};
      const TmqPoiRouteSource* src = tmq_poi_GetRouteSource();
      // The heading is used when the caller asks for it, both callbacks are present and a vehicle
      // position is available. The position itself is not used; the call merely tells whether
      // there is one. Otherwise the heading stays -1.
      if (heading_flag != 0 && src->heading != nullptr && src->vehicle != nullptr && src->vehicle(&at))
        heading = src->heading();
      direction_into(detail, *listed, s->list2_reference, heading);
    }
    road_name_into(detail, *listed);
    if (online) online_into(detail, *listed);
  }
  district_into(listed, detail, out);
  return 0;
}

// Turns a result pointer or a place in the shown order into a position in list 1; the pointer wins
// when both are given. It must point into list 1 itself, so a copy filled by tmq_poi_FetchResult
// will not do. A return of -1 means the wrong mode or a failed sort, -2 a result outside the list.
int32_t tmq_poi_ResultIndex(const TmqPoiResult* result, int32_t index) {
  TmqPoiModuleState* s = S();
  const int list_mode = tmq_poi_ListMode(s);
  if (list_mode != kTmqPoiModeKeyword && list_mode != kTmqPoiModeKeywordAll) return -1;
  if (result != nullptr) {
    const intptr_t at = result - s->list1;
    if (at < 0 || at >= s->list1_count) return -2;
    return static_cast<int32_t>(at);
  }
  if (index < 0 || index >= s->list1_count) return -2;
  const uint32_t requested = (s->flags >> kTmqPoiFlagOrderShift) & kOrderMask;
  if ((requested & 7) && tmq_poi_SortResults(list_mode, static_cast<int32_t>(requested)) != 0) return -1;
  return s->order[index];
}

// Gives a place in the name order, not a position in the district list; the score at that place
// leads to the district. -1 means no district has this letter, -2 that the letter or the index is
// unavailable. The index is built on first use.
int32_t tmq_poi_GetLetterFirst(int32_t, int32_t letter) {
  TmqPoiModuleState* s = S();
  if (letter < 'A' || letter > 'Z' || tmq_poi_DistrictMode(s) != kTmqPoiModeDistrictAll) return -2;
  if (build_letter_index(s) != 0) return -2;
  return s->letter_first[letter - 'A'];
}

// A character outside A to Z has a count of 0 here, while -2 is kept for a missing index.
int32_t tmq_poi_GetLetterCount(int32_t, int32_t letter) {
  TmqPoiModuleState* s = S();
  if (letter < 'A' || letter > 'Z') return 0;
  if (tmq_poi_DistrictMode(s) != kTmqPoiModeDistrictAll || build_letter_index(s) != 0) return -2;
  return s->letter_count[letter - 'A'];
}

void tmq_poi_FreeDetailBuffer() {
  TmqPoiModuleState* s = S();
  tmq_poi_Free(s->detail);
  // The null pointer is how the detail functions below recognise that no details are loaded.
  s->detail = nullptr;
}

namespace {

// One filled part is enough; an entry with none of them counts as absent.
bool entry_present(const TmqPoiDetailEntry& e) {
  return e.narrow != nullptr || e.wide_length != 0 || e.name != nullptr || e.further != nullptr || e.members != nullptr;
}

}  // namespace

int32_t tmq_poi_GetListDetailSize(const TmqPoiResult* result, int32_t index) {
  TmqPoiModuleState* s = S();
  // Detail entries run parallel to list 1 by position, so a shown place has to be translated
  // first.
  const int32_t at = tmq_poi_ResultIndex(result, index);
  if (at < 0) return at;
  if (s->detail != nullptr) return entry_present(s->detail->entries[at]) ? 1 : 0;
  return 0;
}

// The entry is copied with its pointers, not with what they point to. The data still belongs to
// the detail buffer, so out must not be used for it after the buffer is released.
int tmq_poi_GetListDetail(const TmqPoiResult* result, int32_t index, TmqPoiDetailEntry* out, void*) {
  TmqPoiModuleState* s = S();
  if (s->detail == nullptr) return kTmqPoiModNoMemory;
  const int32_t at = tmq_poi_ResultIndex(result, index);
  if (at < 0 || out == nullptr || !entry_present(s->detail->entries[at])) return kTmqPoiModFailed;
  *out = s->detail->entries[at];
  return 0;
}

// Fetches one member of a list 1 result: index is the result's place in the shown order, column
// the member's place within its entry.
int tmq_poi_FetchMember(int32_t index, int32_t column, TmqPoiResult* out, TmqPoiResultDetail* detail) {
  TmqPoiModuleState* s = S();
  if (out == nullptr) return kTmqPoiModNull;
  if (index < 0 || index >= s->list1_count || column < 0) return kTmqPoiModNegative;
  if (s->detail == nullptr) return kTmqPoiModNoMemory;
  const int list_mode = tmq_poi_ListMode(s);
  if (list_mode != kTmqPoiModeKeyword && list_mode != kTmqPoiModeKeywordAll) return kTmqPoiModFailed;
  const int32_t at = tmq_poi_ResultIndex(nullptr, index);
  if (at < 0) return kTmqPoiModFailed;
  const TmqPoiDetailEntry& e = s->detail->entries[at];
  // Both limits apply, so a member count larger than the capacity does not lead to a read past the
  // stored codes.
  if (column >= e.member_count || column >= e.member_capacity || e.members == nullptr) return kTmqPoiModBeyond;
  if (s->reference.x != 0 && s->reference.y != 0) tmq_poi_CacheDistance(&s->list1[at], s->reference);
  TmqPoiResult member;
  if (tmq_poi_GetPoiByCode(e.members[column], &member) != 0) return kTmqPoiNotFound;
  // Marks the distance as not yet computed; otherwise tmq_poi_CacheDistance could return whatever
  // the lookup left in the score. Without a reference point the score stays -1.
  member.score = -1;
  if (s->reference.x != 0 && s->reference.y != 0) tmq_poi_CacheDistance(&member, s->reference);
  if (detail != nullptr) {
    std::memset(detail, 0, sizeof *detail);
    detail->value = static_cast<int32_t>(e.members[column]);
    if (s->reference.x != 0 && s->reference.y != 0) direction_into(detail, member, s->reference, -1);
  }
  // The member is both the listed result and the copy, since it has no slot in list 1. This must
  // precede the assignment to out, or the district code found would be lost.
  district_into(&member, detail, &member);
  *out = member;
  return 0;
}
