// Maneuver lists for the route pages.
#include "rp/follow/maneuver_lists.h"

#include <algorithm>
#include <cstring>

#include "core/base_api.h"
#include "core/base_api_roads.h"
#include "core/module_hooks.h"
#include "guide/guide_module.h"
#include "guide/guide_params.h"
#include "guide/guide_work.h"
#include "guide/maneuver_list.h"
#include "guide/upcoming_maneuvers.h"
#include "rp/module/module_state.h"
#include "rp/module/plan_request.h"
#include "rp/module/previous_route.h"
#include "rp/module/replan.h"
#include "rp/module/route_kinds.h"
#include "rp/module/route_link_list.h"
#include "rp/module/waypoint_marks.h"

namespace {

constexpr int32_t kBadArgument = 22;
constexpr int32_t kUnavailable = -1;
// Guidance statuses leave this module as 1000 plus the code, so a plain -1 from guidance reaches
// the caller as 999.
constexpr int32_t kGuideError = 1000;
// Core flag of the module reset that frees the POI search state.
constexpr uint32_t kResetPoiSearch = 64;
// Ends the counting loops even if guidance keeps finding items.
constexpr int16_t kCountLimit = INT16_MAX;

// Item types of the maneuver codes.
constexpr uint8_t kTypePattern = 10;
constexpr uint8_t kTypeRecordGroup = 11;
constexpr uint8_t kTypeRoutePoint = 7;
// A route point's subKind of -1, read as 16 bits without sign, marks the start.
constexpr uint16_t kStartValue = 0xFFFF;

// ---- defaults ----
// The route pages ask for the list before the first fix bound guidance to
// the planned route.
TmqGuideEngine* bound_engine() {
  // Binding comes first so that the engine returned already works on the planned route; this runs
  // on each engine() call under the default services.
  tmq_gd_BindRoute();
  return tmq_gd_GetEngine();
}
// With parameter 424 on, this makes prepare() mark the second list unavailable and report 999,
// while the route list is still opened.
int32_t no_position_list(TmqGuideEngine*) { return -1; }
// Neither 0 nor 37, which sends tmq_hc_rp_AvoidManeuver down its re-plan branch.
int32_t cannot_add_single_links() { return -1; }
const TmqRouteLinkList* held_link_list() { return tmq_hc_rp_RouteLinks(tmq_hc_rp_GetState()); }

TmqManeuverServices g_services = tmq_hc_rp_DefaultManeuverServices();

TmqGuideEngine* engine() { return g_services.engine != nullptr ? g_services.engine() : nullptr; }

// A missing engine or a parameter that cannot be read counts as off.
bool param_on(int32_t id) {
  intptr_t v = 0;
  TmqGuideEngine* e = engine();
  return e != nullptr && tmq_gd_GetParam(e, id, &v) == 0 && v != 0;
}
bool position_list_on() { return param_on(424); }

// Statuses 4 and 5 also deliver a usable item; any other nonzero status means no item, which is
// how the counting loops notice the end.
bool found(int32_t rc) { return rc == 0 || rc == 4 || rc == 5; }

TmqManeuverList* route_list(TmqHcFollowState& s) { return static_cast<TmqManeuverList*>(s.maneuverList); }

// The pointer must be cleared along with the reset, because prepare() opens a new list only when
// it is null.
void release_route_list(TmqHcFollowState& s) {
  if (TmqManeuverList* l = route_list(s); l != nullptr) tmq_gd_ResetManeuverList(l);
  s.maneuverList = nullptr;
}

// The count shares listFlags with the status bits and is final only while kSecondCountValid is
// set.
uint32_t position_count(const TmqHcFollowState& s) { return s.listFlags & list_flag::kSecondCountMask; }
bool position_count_valid(const TmqHcFollowState& s) { return (s.listFlags & list_flag::kSecondCountValid) != 0; }

// Both lists are assumed available and a flag is dropped when its list fails. A nonzero result may
// concern only one list, and a route list failure overwrites the code of the other, so callers
// test the flags or the list pointer instead of relying on the result alone.
int32_t prepare(TmqHcFollowState& s) {
  TmqGuideEngine* e = engine();
  int32_t rc = 0;
  s.listFlags |= list_flag::kSecondListAvailable | list_flag::kFirstListAvailable;
  if (position_list_on()) {
    const int32_t r = g_services.buildPositionList != nullptr ? g_services.buildPositionList(e) : -1;
    if (r != 0) {
      s.listFlags &= ~list_flag::kSecondListAvailable;
      rc = kGuideError + r;
    } else if (position_count_valid(s) && position_count(s) != 0 && g_services.findPositionItem != nullptr) {
      TmqManeuverItem item;
      // The last item is read and discarded; count 12 reads index 11.
      g_services.findPositionItem(e, static_cast<int32_t>(position_count(s)) - 1, &item);
    }
  }
  // An open list is reused across calls until release_route_list() drops it.
  if (s.maneuverList == nullptr) {
    tmq_hc_ResetModules(kResetPoiSearch, 0);
    TmqManeuverList* list = nullptr;
    const int r = tmq_gd_OpenManeuverList(e, 1, &list);
    if (r != 0 || list == nullptr) {
      s.maneuverList = nullptr;
      s.listFlags &= ~list_flag::kFirstListAvailable;
      // An open that reports 0 but hands over no list is turned into 999, so that it cannot pass
      // for a plain 1000.
      rc = kGuideError + (r != 0 ? r : -1);
    } else {
      s.maneuverList = list;
      // Only a finished count names the true last item; a partial one would point into the middle
      // of the list.
      if (s.maneuverCount > 0 && (s.moduleFlags & follow_flag::kFirstListComplete) != 0) {
        TmqManeuverItem item;
        tmq_gd_GetManeuverItem(list, s.maneuverCount - 1, &item);
      }
    }
  }
  return rc;
}

// Counts the route list to its end.
void count_route_list(TmqHcFollowState& s) {
  // Without a list the complete flag stays clear, so a later call can still count.
  if ((s.moduleFlags & follow_flag::kFirstListComplete) != 0 || route_list(s) == nullptr) return;
  TmqManeuverItem item;
  // maneuverCount is also the index of the next unread item, so this carries on where
  // tmq_hc_rp_CountManeuverStep stopped.
  while (s.maneuverCount < kCountLimit && found(tmq_gd_GetManeuverItem(route_list(s), s.maneuverCount, &item)))
    ++s.maneuverCount;
  s.moduleFlags |= follow_flag::kFirstListComplete;
}

void count_position_list(TmqHcFollowState& s) {
  if (!position_list_on() || position_count_valid(s) || g_services.countPositionList == nullptr) return;
  int32_t n = 0;
  // The valid bit stays clear on failure, so the next call asks again.
  if (g_services.countPositionList(engine(), &n) != 0) return;
  // Old count bits are cleared before the new ones go in; the clamp turns a negative count into 0
  // and 70000 into 65535 instead of letting it wrap.
  s.listFlags = (s.listFlags & ~list_flag::kSecondCountMask) |
                (static_cast<uint32_t>(std::clamp<int32_t>(n, 0, 0xFFFF)) & list_flag::kSecondCountMask) |
                list_flag::kSecondCountValid;
}

// Counting asks whether a route is held; without one route following starts
// over.
bool route_held(TmqHcFollowState& s) {
  // Plan type 0 means no route. The list, both counts and their completion bits then go together,
  // since a leftover count would let indexes of the old route pass the range checks.
  uint8_t type = 0, chosen = 0;
  tmq_hc_rp_GetPlanTypes(&type, &chosen);
  if (type != 0) return true;
  release_route_list(s);
  s.maneuverCount = 0;
  s.moduleFlags &= ~follow_flag::kFirstListComplete;
  s.listFlags &= ~(list_flag::kSecondCountMask | list_flag::kSecondCountValid);
  return false;
}

// Turns 0 to 6 map to codes 3 to 9, so turn 4 gives 7. Pattern 5 of type 10 gives 14 + 2 = 16, and
// pattern 2 of type 11 gives 19. Values outside these ranges become code 10, as do route points,
// whose code fill_info() then replaces.
uint32_t maneuver_code(const TmqManeuverItem& item) {
  const uint8_t t = item.type;
  // Only the low byte selects the pattern: 0x0104 counts as 4.
  const uint8_t pattern = static_cast<uint8_t>(static_cast<uint16_t>(item.subKind) & 0xFF);
  switch (t) {
    case 0:
    case 2:
    case 3:
    case 8:
      return item.turn <= 6 ? 3u + item.turn : kManeuverCodeOther;
    case 4:
      return 12;
    case 5:
      return 13;
    case 6:
      return 11;
    case kTypePattern:
      return pattern >= 3 && pattern <= 5 ? 14u + (pattern - 3u) : kManeuverCodeOther;
    case kTypeRecordGroup:
      return pattern <= 2 ? 17u + pattern : kManeuverCodeOther;
    default:
      return kManeuverCodeOther;
  }
}

enum class From { RouteList, PositionList, Upcoming };

// The link of an upcoming item: its record in guidance's cache.
int32_t upcoming_link(const TmqManeuverItem& item, uint32_t* cell, int32_t* link) {
  // An upcoming item carries no index into the cache, so its record is recognised by equal point,
  // type and distance; the first match wins.
  TmqGuideEngine* e = engine();
  if (e == nullptr || e->work == nullptr) return -1;
  const TmqGuideWork& w = *e->work;
  // Records are read from index 1, and the loop is held to both the stored count and the array
  // size.
  for (int k = 1; k <= w.upcomingCount && k < static_cast<int>(std::size(w.upcomingCache)); ++k) {
    const TmqManeuverRecord& r = w.upcomingCache[k];
    if (r.x == item.x && r.y == item.y && r.type == item.type && r.distance == item.distance)
      return tmq_gd_RouteLinkRef(r.lastSegment, r.lastLink, cell, link);
  }
  return -1;
}

// Each source uses only some arguments: the route list needs the state and index, the position
// list the index, and upcoming items the item alone. Callers may therefore pass null for what
// their source ignores.
int32_t maneuver_link(const TmqHcFollowState* s, From from, int32_t index, const TmqManeuverItem* item, uint32_t* cell,
                      int32_t* link) {
  switch (from) {
    case From::RouteList:
      return s != nullptr ? tmq_gd_GetManeuverLink(static_cast<TmqManeuverList*>(s->maneuverList), index, cell, link)
                          : -1;
    case From::PositionList:
      return g_services.positionItemLink != nullptr ? g_services.positionItemLink(engine(), index, cell, link) : -1;
    case From::Upcoming:
      return item != nullptr ? upcoming_link(*item, cell, link) : -1;
  }
  return -1;
}

void fill_info(const TmqHcFollowState* s, From from, int32_t index, const TmqManeuverItem& item, bool behind,
               TmqManeuverInfo* info) {
  *info = TmqManeuverInfo{};
  info->x = item.x;
  info->y = item.y;
  info->value1 = item.distance;
  info->value2 = item.fromPrevious;
  // The code fills the low bits and the rest is ORed in later, so the route point branch, which
  // assigns flags anew, has to come before those additions.
  uint32_t flags = maneuver_code(item);
  if (item.type == kTypeRoutePoint) {
    const uint16_t v = static_cast<uint16_t>(item.subKind);
    if (v == 0) {
      flags = kManeuverCodeDestination;
      tmq_hc_rp_GetPointName(2, 0, info->roadName, kManeuverNameUnits);
    } else if (v == kStartValue) {
      flags = kManeuverCodeStart;
      tmq_hc_rp_GetPointName(1, 0, info->roadName, kManeuverNameUnits);
    } else {
      flags = kManeuverCodeWaypoint;
      // Waypoint values count from 1 while the lookups count from 0: v = 3 asks for index 2. If
      // that yields w = 5, flags become 1 | 5 << 13 = 40961.
      const int32_t w = tmq_hc_rp_GetSegmentWaypoint(v - 1);
      if (w >= 0) flags |= (static_cast<uint32_t>(w) << maneuver_info::kWaypointShift) & maneuver_info::kWaypointMask;
      tmq_hc_rp_GetPointName(8, v - 1, info->roadName, kManeuverNameUnits);
    }
  }
  if (item.exitKind == 6) flags |= maneuver_info::kLevelCode6;
  if (item.exitKind == 8) flags |= maneuver_info::kLevelCode8;
  uint32_t cell = 0;
  int32_t link = 0;
  const bool haveLink = maneuver_link(s, from, index, &item, &cell, &link) == 0;
  // Route points keep the name set above; other maneuvers take the item's name, and a road number
  // only if their link was found.
  if (info->roadName[0] == 0 && item.type != kTypeRoutePoint) {
    if (haveLink) tmq_hc_rp_GetLinkRoadNumber(static_cast<int32_t>(cell), link, info->roadNumber, kManeuverNumberUnits);
    // The terminator is not copied; the zeroed record supplies it.
    for (int32_t k = 0; k < static_cast<int32_t>(std::size(item.name)) && item.name[k] != 0; ++k)
      info->roadName[k] = item.name[k];
  }
  if (haveLink) {
    // Levels of 0 or less leave the bits at 0; level 3 adds 3 << 10 = 3072.
    int32_t level = -1, attribute = -1;
    if (tmq_hc_GetLinkLevel(link, static_cast<int32_t>(cell), &level, &attribute) == 0 && level > 0)
      flags |= (static_cast<uint32_t>(level) << maneuver_info::kDisplayLevelShift) & maneuver_info::kDisplayLevelMask;
  }
  if (behind) flags |= maneuver_info::kBehind;
  info->infoFlags = flags;
}

// Only items in the window the list currently holds can be tested; an index outside it is reported
// as not behind.
bool route_item_behind(TmqHcFollowState& s, int32_t index) {
  const TmqManeuverList* l = route_list(s);
  if (l == nullptr || index < l->first || index >= l->first + l->count) return false;
  int behind = 0;
  // Slots are addressed from 1: with first = 20, index 22 is slot 3.
  return tmq_gd_IsRecordPassed(engine(), &l->slots[index - l->first + 1], &behind) == 0 && behind != 0;
}

// *count is the capacity on entry and the number written on success. The roads are gathered by
// walking the route link list from the maneuver's link up to the next maneuver's link; when the
// capacity runs out the walk stops and the result is still 0.
int32_t maneuver_roads(From from, int32_t index, TmqManeuverRoad* pairs, int32_t* count) {
  if (pairs == nullptr || count == nullptr || *count <= 0) return kBadArgument;
  const TmqRouteLinkList* list = g_services.linkList != nullptr ? g_services.linkList() : nullptr;
  if (list == nullptr || list->entries.empty()) return kUnavailable;
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return kUnavailable;
  // The result is ignored because it may stem from the other list; the flag of the requested list
  // decides below.
  prepare(*s);
  const uint32_t needed = from == From::RouteList ? list_flag::kFirstListAvailable : list_flag::kSecondListAvailable;
  if ((s->listFlags & needed) == 0) return kUnavailable;
  uint32_t cell = 0, nextCell = 0;
  int32_t link = 0, nextLink = -1;
  const int32_t rc = maneuver_link(s, from, index, nullptr, &cell, &link);
  if (rc != 0) return kGuideError + rc;
  // The last maneuver has no successor, so its walk runs to the end of the route.
  const bool haveNext = maneuver_link(s, from, index + 1, nullptr, &nextCell, &nextLink) == 0;
  int32_t first = -1;
  const int32_t entries = static_cast<int32_t>(list->entries.size());
  for (int32_t e = 0; e < entries && first < 0; ++e)
    if (static_cast<uint32_t>(list->entries[static_cast<size_t>(e)].cellId) == cell &&
        tmq_hc_rp_EntryLink(list->entries[static_cast<size_t>(e)]) == static_cast<uint16_t>(link))
      first = e;
  if (first < 0) return kManeuverLinkNotOnRoute;
  int32_t written = 0;
  for (int32_t e = first; e < entries && written < *count; ++e) {
    const TmqRouteLinkEntry& entry = list->entries[static_cast<size_t>(e)];
    // Link numbers are compared on their low 16 bits, together with the cell.
    const bool isNext = haveNext && static_cast<uint32_t>(entry.cellId) == nextCell &&
                        tmq_hc_rp_EntryLink(entry) == static_cast<uint16_t>(nextLink);
    // The next maneuver's link belongs to that maneuver. If both share one link, nothing is
    // written yet at this point, so its road is stored once and the break below ends the walk.
    if (isNext && written > 0) break;
    const int32_t road = tmq_hc_rp_EntryRoadId(*list, e);
    // Only neighbouring repeats are merged: roads 7, 7, 9, 7 give 7, 9, 7. A road that runs on
    // into another cell keeps the cell where it was first met.
    if (written == 0 || pairs[written - 1].roadId != road) pairs[written++] = TmqManeuverRoad{entry.cellId, road};
    if (isNext) break;
  }
  *count = written;
  return 0;
}

// These two adapters give the functions the signatures the core hooks expect.
int32_t avoid_maneuver_task(uint32_t index) { return tmq_hc_rp_AvoidManeuver(static_cast<int32_t>(index)); }
int32_t count_step_task(uint32_t, uint32_t) { return tmq_hc_rp_CountManeuverStep(); }

}  // namespace

// Services not assigned here stay null, and the code tests each pointer before calling it.
TmqManeuverServices tmq_hc_rp_DefaultManeuverServices() {
  TmqManeuverServices m;
  m.engine = bound_engine;
  // Guidance keeps no position-indexed list yet.
  m.buildPositionList = no_position_list;
  // The avoided-road store takes no single links yet: a maneuver's road is
  // avoided through the route-planning module's avoid-link re-plan.
  m.canAddAvoidLink = cannot_add_single_links;
  m.linkList = held_link_list;
  return m;
}

// The table is copied whole, so the caller's struct need not outlive the call, and members left
// null are not filled from the defaults.
void tmq_hc_rp_SetManeuverServices(const TmqManeuverServices* services) {
  g_services = services != nullptr ? *services : tmq_hc_rp_DefaultManeuverServices();
}

int32_t tmq_hc_rp_PrepareManeuverLists() {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  return s != nullptr ? prepare(*s) : kFollowNoHmiState;
}

int32_t tmq_hc_rp_GetManeuverCount() {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return 0;
  // route_held() has just zeroed the count, so this returns 0.
  if (!route_held(*s)) return s->maneuverCount;
  prepare(*s);
  count_position_list(*s);
  count_route_list(*s);
  return s->maneuverCount;
}

// The index is checked against the count so far, so counting must have run first; until then every
// index is refused with 22.
int32_t tmq_hc_rp_GetManeuverInfo(int32_t index, TmqManeuverInfo* info) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr || info == nullptr || index < 0 || index >= s->maneuverCount) return kBadArgument;
  prepare(*s);
  if ((s->listFlags & list_flag::kFirstListAvailable) == 0 || route_list(*s) == nullptr) return kUnavailable;
  TmqManeuverItem item;
  const int rc = tmq_gd_GetManeuverItem(route_list(*s), index, &item);
  if (!found(rc)) return kGuideError + rc;
  // The item is read before the behind test, which looks only at the list's current window.
  fill_info(s, From::RouteList, index, item, route_item_behind(*s, index), info);
  return 0;
}

int32_t tmq_hc_rp_GetManeuverRoads(int32_t index, TmqManeuverRoad* pairs, int32_t* count) {
  return maneuver_roads(From::RouteList, index, pairs, count);
}

// Either adds the link to the avoided-road store and plans tentatively, or, when the store takes
// no single links, re-plans through the route-planning module.
int32_t tmq_hc_rp_AvoidManeuver(int32_t index) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr || index < 0 || index >= s->maneuverCount) return kBadArgument;
  const int32_t prepared = prepare(*s);
  // A failure of the position list alone does not stop this, since only the route list is needed
  // here.
  if (prepared != 0 && route_list(*s) == nullptr) return prepared;
  uint32_t cell = 0;
  int32_t link = 0;
  const int32_t rc = tmq_gd_GetManeuverLink(route_list(*s), index, &cell, &link);
  if (rc != 0) return kGuideError + rc;
  const int32_t can = g_services.canAddAvoidLink != nullptr ? g_services.canAddAvoidLink() : -1;
  // A full list ends the call before any route or flag has been changed.
  if (can == kManeuverListFull) return kManeuverListFull;
  if (can != 0) {
    // The held route is kept as the previous one, so that the confirmation
    // page can compare the detour with it and the driver can go back to it.
    if (tmq_hc_rp_SavePreviousRoute() != 0) tmq_hc_rp_ResetPrevious();
    const int32_t avoided = tmq_hc_rp_AvoidRouteLink(static_cast<uint32_t>(index), static_cast<int32_t>(cell),
                                                     static_cast<int16_t>(link));
    // Without a new plan there is nothing to compare, so the saved route is dropped again.
    if (avoided != 0) tmq_hc_rp_ResetPrevious();
    return avoided;
  }
  // Set before planning because its state afterwards selects the result;
  // tmq_hc_rp_ClearReplanRequest may clear it in between.
  s->moduleFlags |= follow_flag::kAvoidReplanOpen;
  TmqManeuverItem item;
  tmq_gd_GetManeuverItem(route_list(*s), index, &item);
  if (g_services.addAvoidLink != nullptr) g_services.addAvoidLink(cell, link, item.name);
  // Planned tentatively from the held route: the held route stays kept as the
  // previous one until the driver accepts the detour (its length and time
  // are what the detour is compared with), and a failed plan brings the held
  // plan back.
  const int32_t planned = tmq_hc_rp_Plan(tmq_hc_rp_GetRouteKey() & 0xFF, kPlanTentative | kPlanFromHeld);
  if (planned != 0) {
    // A failed plan is undone here: the previous route is dropped, the store's last entry is
    // removed, and the store is saved after the removal.
    tmq_hc_rp_ResetPrevious();
    if (g_services.removeLastAvoidLink != nullptr) g_services.removeLastAvoidLink();
    if (g_services.saveAvoidLinks != nullptr) g_services.saveAvoidLinks();
    return planned;
  }
  // The state may have been replaced by the plan; read it again.
  s = tmq_hc_rp_GetRouteState();
  // 0 if the flag is still set, 81 if it was cleared meanwhile or there is no follow state.
  return s != nullptr && (s->moduleFlags & follow_flag::kAvoidReplanOpen) != 0 ? 0 : kManeuverAvoidNoLongerMatched;
}

// At most three items are fetched, and *count shrinks to what was found: room for 5 with 2 found
// returns 2.
int32_t tmq_hc_rp_GetNextManeuvers(TmqManeuverInfo* infos, int32_t* count) {
  if (infos == nullptr || count == nullptr || *count <= 0) return kUnavailable;
  TmqManeuverItem items[kNextManeuversMax];
  int32_t n = kNextManeuversMax;
  if (tmq_gd_GetUpcomingManeuvers(engine(), items, &n) != 0) return kUnavailable;
  *count = std::min(*count, n);
  // No state is needed, as upcoming links come from guidance's cache, and these items are reported
  // as not behind.
  for (int32_t i = 0; i < *count; ++i) fill_info(nullptr, From::Upcoming, i, items[i], false, &infos[i]);
  return 0;
}

// The route list is counted as well, so one call brings both counts up to date.
int32_t tmq_hc_rp_GetPositionManeuverCount() {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return 0;
  if (!route_held(*s)) return static_cast<int32_t>(position_count(*s));
  prepare(*s);
  count_position_list(*s);
  count_route_list(*s);
  return static_cast<int32_t>(position_count(*s));
}

int32_t tmq_hc_rp_GetPositionManeuverInfo(int32_t index, TmqManeuverInfo* info) {
  // Tested before the arguments, so a switched-off list is told apart from a bad index.
  if (!position_list_on()) return kManeuverPositionListOff;
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr || info == nullptr || index < 0 || index >= static_cast<int32_t>(position_count(*s)))
    return kBadArgument;
  prepare(*s);
  if ((s->listFlags & list_flag::kSecondListAvailable) == 0 || g_services.findPositionItem == nullptr)
    return kUnavailable;
  TmqManeuverItem item;
  const int32_t rc = g_services.findPositionItem(engine(), index, &item);
  if (!found(rc)) return kGuideError + rc;
  // Stays 0, not behind, when no service can answer.
  int behind = 0;
  if (g_services.positionItemBehind != nullptr) g_services.positionItemBehind(engine(), index, &behind);
  fill_info(s, From::PositionList, index, item, behind != 0, info);
  return 0;
}

int32_t tmq_hc_rp_GetPositionManeuverRoads(int32_t index, TmqManeuverRoad* pairs, int32_t* count) {
  // This test cannot be left to maneuver_roads(): with the parameter off, prepare() skips the
  // build but leaves the second list flagged as available.
  if (!position_list_on()) return kManeuverPositionListOff;
  return maneuver_roads(From::PositionList, index, pairs, count);
}

// Reads one item per call so that the worker can count a long list in pieces. From a fresh state,
// three items give 8, 8, 8 and then 0.
int32_t tmq_hc_rp_CountManeuverStep() {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr || (s->moduleFlags & follow_flag::kFirstListComplete) != 0) return 0;
  if (route_list(*s) == nullptr) prepare(*s);
  TmqManeuverItem item;
  if (route_list(*s) != nullptr && s->maneuverCount < kCountLimit &&
      found(tmq_gd_GetManeuverItem(route_list(*s), s->maneuverCount, &item))) {
    ++s->maneuverCount;
    return kManeuverCountTask;
  }
  // The count outlives the released list; the next prepare() opens a new one when an item is
  // wanted.
  s->moduleFlags |= follow_flag::kFirstListComplete;
  release_route_list(*s);
  return 0;
}

void tmq_hc_rp_ClearReplanRequest(void*) {
  // The state is fetched afresh, and with none there is no flag to clear.
  if (TmqHcFollowState* s = tmq_hc_rp_GetRouteState(); s != nullptr) s->moduleFlags &= ~follow_flag::kAvoidReplanOpen;
}

// Sets only these two hooks and leaves the others in the table as they were.
void tmq_hc_rp_FillManeuverHooks(TmqModuleHooks* hooks) {
  if (hooks == nullptr) return;
  hooks->routeAvoidManeuver = avoid_maneuver_task;
  hooks->routeFollowUp = count_step_task;
}
