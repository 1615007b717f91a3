// The map module's neighbours in the running engine: what the map view asks of
// route planning, route following, guidance, positioning, the history track, the
// POI module and voice, joined here when the engine attaches the module. Words
// other modules install themselves (the matched link, the route module's own
// window drawing, the road notices) are kept as they are.
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/context.h"
#include "dal/road_network.h"
#include "guide/guide_module.h"
#include "guide/object_queries.h"
#include "loc/module.h"
#include "poi/module.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "rp/record.h"
#include "tile/module/map_module.h"
#include "userdata/track.h"
#include "voice/voice.h"

namespace {

const TmqRouteStore* PlannedRoute() {
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  return store != nullptr && store->valid != 0 ? store : nullptr;
}

int route_follow(int a, int b) { return static_cast<int>(tmq_hc_rp_FollowRoute(a, b)); }
int route_mode() { return static_cast<int>(tmq_hc_rp_GetRouteMode()); }
void hold_voice(int hold) {
  if (hold)
    tmq_hc_voice_Hold();
  else
    tmq_hc_voice_Release();
}
void lock_route(int lock) {
  if (lock)
    tmq_hc_rp_LockRoute(tmq_hc_GetCore());
  else
    tmq_hc_rp_UnlockRoute(tmq_hc_GetCore());
}
// The route module offers its road-ahead view while its basic views are on.
int road_ahead_view() { return tmq_hc_rp_GetViewSwitch0() != 0 ? 1 : 0; }
int history_track_current() { return tmq_ud_track_GetCurrentIndex(0); }
int has_planned_route() { return PlannedRoute() != nullptr ? 1 : 0; }
// Knots x 3600, as positioning gives it. A simulated drive moves the matched
// position itself (metres an hour) with no receiver behind it.
int32_t speed() {
  if (tmq_hc_map_GetNaviState() == 2) {
    const TmqMatchedPos* m = tmq_hc_loc_GetMatchedPos();
    if (m != nullptr && m->output.speed > 0) return static_cast<int32_t>(m->output.speed * 3600.0 / 1852.0);
  }
  return tmq_hc_loc_GetSpeed(0);
}

// The distance to the guidance object the vehicle approaches; `end` when that
// object lies at the destination.
int junction_distance(int32_t* distance, int* end) {
  TmqGuideEngine* engine = tmq_gd_ModuleEngine();
  TmqGuideObject* object = nullptr;
  if (engine == nullptr || PlannedRoute() == nullptr || tmq_gd_GetActiveObject(engine, &object) != 0 ||
      object == nullptr)
    return -1;
  *distance = object->common.distanceAhead;
  const TmqGuideState* guide = tmq_hc_rp_GetGuideState();
  *end = guide != nullptr && guide->destDistance >= 0 && guide->destDistance <= object->common.distanceAhead ? 1 : 0;
  return 0;
}

int next_object_direction(int32_t* direction) {
  TmqGuideEngine* engine = tmq_gd_ModuleEngine();
  TmqEntryLink link{};
  if (engine == nullptr || tmq_gd_GetNextObjectLink(engine, &link) != 0) return -1;
  *direction = ((link.angle % 360) + 360) % 360;
  return 0;
}

// The junction picture in use, composed (arrow over background) at its own size
// and handed over when that is the size the map asks for.
int junction_picture(int, uint16_t* pixels, int32_t width, int32_t height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return -1;
  int32_t size = width * height * 2, fallback = 0, format = 0, w = 0, h = 0;
  const int32_t r = tmq_hc_rp_GetPictureBitmap(pixels, &size, 2, &fallback, &format, &w, &h);
  if ((r != 0 && r != kPictureArrowMissing) || format != kPictureFormatRaw || w != width || h != height) return -1;
  return 0;
}

int plan_point(const TmqPlanPoint* p, int32_t point[2]) {
  if (p == nullptr || !tmq_hc_rp_PointSet(*p)) return -1;
  point[0] = p->x;
  point[1] = p->y;
  return 0;
}
int plan_start(int32_t point[2]) { return plan_point(tmq_hc_rp_GetPlanStart(), point); }
int plan_destination(int32_t point[2]) { return plan_point(tmq_hc_rp_GetPlanDestination(), point); }
int plan_waypoint(int32_t index, int32_t point[2]) {
  const TmqMapPoint* p = tmq_hc_rp_GetWaypointPos(index, 1);
  if (p == nullptr) return -1;
  point[0] = p->x;
  point[1] = p->y;
  return 0;
}

int plan_route_point(int32_t index, int32_t point[2]) {
  const TmqMapPoint* p = tmq_hc_rp_GetRoutePoint(index, 1);
  if (p == nullptr) return -1;
  point[0] = p->x;
  point[1] = p->y;
  return 0;
}

// The bounds of the planned route: its start, destination and the nodes its
// links leave (minimum x, minimum y, maximum x, maximum y).
int route_bounds(int32_t rect[4]) {
  const TmqRouteStore* store = PlannedRoute();
  if (store == nullptr) return -1;
  auto add = [rect](int32_t x, int32_t y) {
    if (x == 0 && y == 0) return;
    rect[0] = std::min(rect[0], x);
    rect[1] = std::min(rect[1], y);
    rect[2] = std::max(rect[2], x);
    rect[3] = std::max(rect[3], y);
  };
  int32_t p[2];
  if (plan_start(p) == 0) add(p[0], p[1]);
  if (plan_destination(p) == 0) add(p[0], p[1]);
  const int32_t used = std::min<int32_t>(store->linksUsed, static_cast<int32_t>(store->links.size()));
  for (int32_t i = 0; i < used; ++i) add(store->links[i].nodeX, store->links[i].nodeY);
  return rect[2] >= rect[0] ? 0 : -1;
}

// The route's markers: its start (kind 1), its waypoints (kind 3, hidden once
// passed) and its destination (kind 2), while a route is planned.
int route_markers(TmqHcMapMarkerList* list) {
  if (PlannedRoute() == nullptr) return -1;
  *list = TmqHcMapMarkerList{};
  auto put = [list](const int32_t p[2], uint8_t kind, uint8_t hidden) {
    if (list->count >= kMaxRouteMarkers) return;
    list->points[list->count][0] = p[0];
    list->points[list->count][1] = p[1];
    list->kinds[list->count] = kind;
    list->hidden[list->count] = hidden;
    ++list->count;
  };
  int32_t p[2];
  if (plan_start(p) == 0) put(p, 1, 0);
  const int16_t waypoints = tmq_hc_rp_GetWaypointCount();
  for (int16_t i = 0; i < waypoints; ++i) {
    TmqPlanPoint w{};
    if (tmq_hc_rp_CopyWaypoint(i, &w) != 0 || !tmq_hc_rp_PointSet(w)) continue;
    const int32_t at[2] = {w.x, w.y};
    put(at, 3, tmq_hc_rp_GetWaypointPos(i, 1) == nullptr ? 1 : 0);
  }
  if (plan_destination(p) == 0) put(p, 2, 0);
  return list->count > 0 ? 0 : -1;
}

int route_holds_road(const TmqNearRoad* road) {
  const TmqRouteStore* store = PlannedRoute();
  if (store == nullptr || road == nullptr) return 0;
  const int32_t used = std::min<int32_t>(store->linksUsed, static_cast<int32_t>(store->links.size()));
  for (int32_t i = 0; i < used; ++i)
    if (store->links[i].linkIndex == road->link && store->links[i].cellId == static_cast<uint32_t>(road->cell_id))
      return 1;
  return 0;
}

int matched_road_texts(char16_t* name, int32_t nameCount, char16_t* number, int32_t numberCount) {
  int32_t cell = 0, link = 0;
  int along = 0;
  if (name == nullptr || number == nullptr || nameCount <= 0 || numberCount <= 0 ||
      tmq_hc_loc_MatchedLink(&cell, &link, &along) != 0)
    return -1;
  name[0] = number[0] = 0;
  tmq_hc_rp_GetLinkRoadName(cell, link, name, nameCount);
  tmq_hc_rp_GetLinkRoadNumber(cell, link, number, numberCount);
  name[nameCount - 1] = number[numberCount - 1] = 0;
  return 0;
}

int nearest_poi_name(int32_t x, int32_t y, int32_t range, char16_t* out, int32_t count) {
  if (out == nullptr || count <= 0) return -1;
  const TmqMapPoint point{x, y};
  int32_t distance = INT32_MAX;
  out[0] = 0;
  if (tmq_poi_NearestPoiWithin(&point, range, out, count, &distance) < 0 || out[0] == 0) return -1;
  out[count - 1] = 0;
  return 0;
}

int resolve_phrase(int32_t phrase, char16_t* out, int32_t count) {
  if (out == nullptr || count <= 0) return -1;
  const intptr_t text = tmq_hc_voice_ResolvePhrase(phrase);
  if (text == -1 || text == phrase) return -1;  // no text form of the phrase
  const auto* source = reinterpret_cast<const char16_t*>(text);
  int32_t n = 0;
  for (; n < count - 1 && source[n] != 0; ++n) out[n] = source[n];
  out[n] = 0;
  return 0;
}
int can_play(int kind, int flag) { return tmq_hc_voice_CanPlay(kind, flag) != 0 ? 1 : 0; }
int enqueue_owned(int kind, const char16_t* text, int16_t* owner) {
  TmqPhraseCode code{};
  code.mode = TMQ_PHRASE_TEXT;
  code.itemKind = TMQ_ITEM_TEXT;
  code.value = reinterpret_cast<intptr_t>(text);
  return tmq_hc_voice_EnqueueOwned(&code, text != nullptr && text[0] != 0 ? 1 : 0, kind, owner) == 0 ? 0 : -1;
}

}  // namespace

void tmq_hc_map_JoinNeighbours() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  TmqHcMapNeighbours n = s != nullptr ? s->neighbours : TmqHcMapNeighbours{};
  n.routeFollow = route_follow;
  n.routeMode = route_mode;
  n.junctionDistance = junction_distance;
  n.historyTrackCurrent = history_track_current;
  n.routeBounds = route_bounds;
  n.planDestination = plan_destination;
  n.holdVoice = hold_voice;
  n.roadAheadView = road_ahead_view;
  n.lockRoute = lock_route;
  n.nextObjectDirection = next_object_direction;
  n.junctionPicture = junction_picture;
  n.junctionPictureSize = tmq_hc_rp_SetPictureSize;
  n.planStart = plan_start;
  n.planWaypoint = plan_waypoint;
  n.planRoutePoint = plan_route_point;
  n.routeMarkers = route_markers;
  n.hasPlannedRoute = has_planned_route;
  n.routeHoldsRoad = route_holds_road;
  n.speed = speed;
  n.matchedRoadTexts = matched_road_texts;
  n.nearestPoiName = nearest_poi_name;
  n.resolvePhrase = resolve_phrase;
  n.canPlay = can_play;
  n.enqueueOwned = enqueue_owned;
  tmq_hc_map_SetNeighbours(&n);
  tmq_hc_map_JoinRoadAheadGuidance(true);
}

void tmq_hc_map_LeaveNeighbours() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (s == nullptr) return;
  // What other modules installed stays theirs to take back.
  TmqHcMapNeighbours kept{};
  kept.matchedLink = s->neighbours.matchedLink;
  kept.drawHeldRoutes = s->neighbours.drawHeldRoutes;
  kept.drawRouteInWindow = s->neighbours.drawRouteInWindow;
  kept.drawRoadNotices = s->neighbours.drawRoadNotices;
  kept.drawClosures = s->neighbours.drawClosures;
  tmq_hc_map_SetNeighbours(&kept);
  tmq_hc_map_JoinRoadAheadGuidance(false);
}
