// Route prompts of the route-following driver.
#include "rp/follow/route_prompts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dal/road_network.h"
#include "guide/guide_work.h"
#include "guide/link_info.h"
#include "guide/object_queries.h"
#include "loc/module.h"
#include "rp/follow/follow_options.h"
#include "rp/module/module_state.h"
#include "rp/module/plan_points.h"
#include "tile/module.h"
#include "tile/route.h"
#include "util/geo_types.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "voice/voice.h"

namespace {

using guide_object::sub_kind;

// Bits of the matched status word.
constexpr uint32_t kStatusOffRoute = 1u << 8;
constexpr uint32_t kStatusCheckOver = 1u << 30;
// Both helpers read small fields of the same word: a status of 0x11000000 gives match class 1 from
// bits 24 to 26 and state 2 from bits 27 and 28.
int match_class(uint32_t status) { return static_cast<int>((status >> 24) & 7); }
int gps_state(uint32_t status) { return static_cast<int>((status >> 27) & 3); }

constexpr int32_t kStartPromptReach = 15000;  // map units from the route
constexpr int32_t kOnRoadDistance = 5;        // metres
constexpr int32_t kNearRoadLimit = 6;
constexpr int32_t kNearRoads = 5;
constexpr char16_t kDefaultPointName[] = u"...附近";
constexpr char16_t kDestinationWord[] = u"目的地";
constexpr char16_t kWaypointWord[] = u"经由地";

TmqPhraseCode phrase(int32_t id) { return TmqPhraseCode{0, TMQ_ITEM_PHRASE_ID, 0, id}; }
// The code carries the address of the string, not its characters, so the string must outlive the
// code. That is why composed sentences are kept in the follow state's promptText rather than in a
// local buffer.
TmqPhraseCode text(const char16_t* t) { return TmqPhraseCode{0, TMQ_ITEM_TEXT, 0, reinterpret_cast<intptr_t>(t)}; }

size_t length(const char16_t* t) {
  size_t n = 0;
  while (t != nullptr && t[n] != 0) ++n;
  return n;
}

// Appends `t` to the 128-unit prompt text, cut at its end.
void append(char16_t* buf, const char16_t* t) {
  // The end is found by scanning, so the buffer must hold a terminated string before the first
  // append; callers empty it first.
  size_t n = length(buf);
  for (size_t i = 0; t != nullptr && t[i] != 0 && n < kPromptTextUnits - 1; ++i) buf[n++] = t[i];
  buf[n] = 0;
}
void append_phrase(char16_t* buf, int32_t id) { append(buf, tmq_hc_voice_GetPhraseText(id)); }

bool contains(const char16_t* hay, const char16_t* needle) {
  const size_t h = length(hay), n = length(needle);
  // An empty or null needle counts as contained, while a null text contains nothing else.
  if (n == 0) return true;
  // Written as i + n <= h because the lengths are unsigned: h - n would wrap round for a needle
  // longer than the text.
  for (size_t i = 0; i + n <= h; ++i)
    if (std::memcmp(hay + i, needle, n * sizeof(char16_t)) == 0) return true;
  return false;
}

const TmqRouteStore* route() { return tmq_hc_rp_GetRouteStore(); }

// The first leg whose pass state is 0, or -1.
int32_t first_open_leg(const TmqRouteStore* store) {
  if (store == nullptr) return -1;
  for (int32_t i = 0; i < store->head.segmentCount; ++i)
    if (tmq_rp_SegLegState(store->segments[i]) == 0) return i;
  return -1;
}

// Map units from the point to the nearest link end of the route; -1 without
// a route. The route's shape points are the link ends the record keeps.
int32_t route_distance(const TmqRouteStore* store, int32_t x, int32_t y) {
  if (store == nullptr || store->head.segmentCount <= 0) return -1;
  int64_t best = -1;
  for (int32_t i = 0; i < store->head.segmentCount; ++i) {
    const TmqRouteSegment& s = store->segments[i];
    for (const auto& p : {std::pair{s.startX, s.startY}, std::pair{s.endX, s.endY}}) {
      const int64_t dx = p.first - x, dy = p.second - y;
      // The squares are formed in 64 bits, since a difference of 100000 units already squares to
      // 10000000000, beyond 32 bits.
      const int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      if (best < 0 || d < best) best = d;
    }
  }
  return static_cast<int32_t>(best);
}

}  // namespace

int32_t tmq_hc_rp_InDirectionWindow(int32_t bearing, int32_t half, int32_t heading) {
  // The remainder of a negative number is negative in C++, hence the added 360. Bearing 10 with
  // half width 45 gives lo = 325 and hi = 55.
  const int32_t lo = ((bearing - half) % 360 + 360) % 360;
  const int32_t hi = ((bearing + half) % 360 + 360) % 360;
  if (half >= 180) return 1;
  if (lo <= hi) return heading >= lo && heading <= hi ? 1 : 0;
  // The window passes through 0, so either side is enough: in the window from 325 to 55, heading
  // 350 passes the first test and heading 20 the second. The heading itself must already lie in 0
  // to 359.
  return heading >= lo || heading <= hi ? 1 : 0;
}

namespace {

constexpr int32_t kWalkNameUnits = 32;
constexpr int32_t kWalkShapePoints = 1024;
constexpr int32_t kDefaultWalkStartLimit = 20;  // metres

// The walking start on the route: the point projected onto the held route
// through the route display within the walking start limit (route options),
// the road name of the link there and the route's compass direction on it
// (1-8). 1 placed on the route, 0 not within the limit (or no route display),
// -1 when the link's direction cannot be had.
int walk_start_on_route(const TmqHcFollowState* s, int32_t x, int32_t y, char16_t* name, int32_t* dir) {
  void* area = nullptr;
  TmqRouteDisplay* d = tmq_hc_map_HeldRouteDisplay(&area);
  if (d == nullptr) return 0;
  const int32_t set = static_cast<int32_t>(route_option::walk_start_limit(s->options));
  const TmqMapPoint at{x, y};
  TmqRoutePosition pos{};
  if (tmq_tile_ProjectPointOnRoute(d, &at, set > 0 ? set : kDefaultWalkStartLimit, 0, &pos, area) != 0 ||
      (pos.flags & kRoutePositionStateMask) != kRoutePositionFound)
    return 0;
  // The link index comes from the projection and is checked against the record count before it is
  // used to index the shape records.
  if (pos.shapeLink < 0 || pos.shapeLink >= static_cast<int32_t>(d->shapes->recordCount)) return -1;
  const TmqShapeRecord& r = tmq_tile_ShapeRecordsOf(d->shapes)[pos.shapeLink];
  std::vector<TmqMapPoint> pts(kWalkShapePoints);
  int32_t n = kWalkShapePoints;
  if (tmq_tile_GetRouteLinkShape(d, pos.shapeLink, pts.data(), &n, area, nullptr) != 0 || n < 2) return -1;
  // The direction is taken from point k to point k + 1, so k may be at most n - 2: with 5 points
  // it stops at 3. The earlier test for n < 2 keeps the clamp's range valid.
  const int32_t k = std::clamp(pos.pointIndex, 0, n - 2);
  // A degree of longitude shrinks with the cosine of the latitude, so the x difference is scaled
  // by it; at 60 degrees it counts half. Without this the angle would lean towards east and west.
  const double kx = std::cos(pts[k].y / kTmqUnitsPerDegree * 3.14159265358979323846 / 180.0);
  const double dx = (static_cast<double>(pts[k + 1].x) - pts[k].x) * kx, dy = static_cast<double>(pts[k + 1].y) - pts[k].y;
  // Two equal points have no direction, so the start cannot be described from this link.
  if (dx == 0 && dy == 0) return -1;
  int32_t heading = static_cast<int32_t>(std::lround(std::atan2(dy, dx) * 180.0 / 3.14159265358979323846));
  // atan2 yields -180 to 180 degrees, counted anticlockwise from east; -90 becomes 270 here.
  if (heading < 0) heading += 360;
  *dir = tmq_gd_DirectionClass(heading);
  // The name's capacity is passed in bytes, 32 units of 2 bytes making 64, and the link number is
  // the low 16 bits of word1.
  tmq_gd_GetLinkFieldName(static_cast<uint32_t>(r.linkRef), static_cast<int32_t>(r.word1 & 0xFFFFu), name,
                          kWalkNameUnits * static_cast<int32_t>(sizeof(char16_t)));
  return *dir > 0 ? 1 : -1;
}

}  // namespace

void tmq_hc_rp_SpeakRouteStart(TmqGuideEngine* engine, TmqHcFollowState* s, int32_t x, int32_t y) {
  const TmqRouteStore* store = route();
  // An owner of 1 silences the start prompt. The other early returns of this function leave the
  // owner as it is, so a later call can still speak.
  if (s == nullptr || store == nullptr || store->valid != 1 || s->startPromptOwner == 1) return;
  // Before guidance has started its engine holds no matched position yet:
  // the mode is map matching's own.
  const TmqMatchedPos* m =
      engine != nullptr && engine->matched != nullptr ? engine->matched : tmq_hc_loc_GetMatchedPos();
  const int8_t mode = m != nullptr ? m->navMode : kNavModeDriving;
  if (mode == kNavModeSimulated || tmq_hc_voice_CanPlay(kRoutePromptKind, 1) == 0) return;
  const int32_t d = route_distance(store, x, y);
  // A distance of -1 means there is no route to measure; beyond 15000 units the vehicle is too far
  // away for the sentence to fit.
  if (d < 0 || d > kStartPromptReach) return;
  TmqPhraseCode codes[2];
  int n = 0;
  if (mode != kNavModeWalking) {
    codes[n++] = phrase(tmq_rp_HasFlaggedLinkAhead(store) ? route_phrase::kStartFlagged : route_phrase::kStart);
  } else {
    // Walking on the route: along its road in the route's direction there;
    // off it: set off towards the start of the first leg still to walk.
    char16_t name[kWalkNameUnits] = {};
    int32_t dir = 0;
    const int placed = walk_start_on_route(s, x, y, name, &dir);
      // A negative answer means the walker is on the route but its direction is unknown. Nothing
      // is said then, rather than falling back to the off-route wording.
      if (placed < 0) return;
    if (placed == 0) {
      const int32_t leg = first_open_leg(store);
      if (leg < 0) return;
      const TmqMapPoint from{x, y};
      const TmqMapPoint to{store->segments[leg].startX, store->segments[leg].startY};
      // The target is passed first and the point it is seen from second, with -1 in place of a
      // heading because only the direction on the map is wanted.
      dir = tmq_geo_DirectionCode(&to, &from, -1);
    }
    // The direction is added to a phrase id below, so a value outside 1 to 8 would select an
    // unrelated phrase.
    if (dir < 1 || dir > 8) return;
    s->promptText[0] = 0;
    append_phrase(s->promptText, route_phrase::kWalkStart);
    if (name[0] != 0) {
      append_phrase(s->promptText, route_phrase::kAlong);
      append(s->promptText, name);
    }
    append_phrase(s->promptText, route_phrase::kTowards);
    // The direction phrases follow the base id directly: direction 3 is phrase 358 + 3 = 361.
    append_phrase(s->promptText, route_phrase::kWrongDirection + dir);
    append_phrase(s->promptText, route_phrase::kSetOff);
    codes[n++] = text(s->promptText);
  }
  tmq_hc_voice_EnqueueOwned(codes, n, kRoutePromptKind, &s->startPromptOwner);
}

void tmq_hc_rp_CancelRoutePromptsNow(int32_t allow) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return;
  tmq_hc_voice_EnqueueOwned(nullptr, 0, kRoutePromptKind, &s->startPromptOwner);
  // Set after the call above, which is handed the owner's address, so that the value chosen here
  // is the one that stays.
  s->startPromptOwner = allow != 0 ? 0 : 1;
}

void tmq_hc_rp_RestartRouteStartPrompt(TmqGuideEngine* engine) {
  const TmqMatchedPos* m = tmq_hc_loc_GetMatchedPos();
  if (m == nullptr) return;
  tmq_hc_rp_RestartRouteStartPromptAtPoint(engine, m->output.x, m->output.y);
}

void tmq_hc_rp_RestartRouteStartPromptAtPoint(TmqGuideEngine* engine, int32_t x, int32_t y) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return;
  // Must be cleared before speaking, because tmq_hc_rp_SpeakRouteStart returns at once while the
  // owner is 1.
  s->startPromptOwner = 0;
  tmq_hc_rp_SpeakRouteStart(engine, s, x, y);
}

int32_t tmq_hc_rp_FindDestinationSide(TmqGuideEngine* engine, int16_t* side, TmqPlanPoint* point) {
  const TmqRouteStore* store = route();
  const int32_t leg = first_open_leg(store);
  // A null route store also ends here, as first_open_leg answers -1 for it; the lines below may
  // therefore use the store without another test.
  if (leg < 0 || side == nullptr || engine == nullptr || engine->matched == nullptr) return 0;
  const bool last = leg == store->head.segmentCount - 1;
  const TmqRouteSegment& seg = store->segments[leg];
  // The point is copied before the side is worked out, so it can be filled even when the answer is
  // 0.
  if (point != nullptr) {
    if (last)
      tmq_hc_rp_CopyDestination(point);
    else
      tmq_hc_rp_CopyWaypoint(static_cast<int16_t>(leg), point);
  }
  // A point on a road itself has no side.
  TmqNearRoad roads[kNearRoads];
  // Goes in as the room in the array and bounds the loop after the call.
  int32_t count = kNearRoads;
  if (tmq_dal_find_nearest_road(seg.endX, seg.endY, kNearRoadLimit, &count, roads) == 0)
    for (int32_t i = 0; i < count; ++i)
      if (roads[i].distance <= kOnRoadDistance) return 0;
  const TmqLocOutput& v = engine->matched->output;
  const TmqMapPoint p{seg.endX, seg.endY}, vehicle{v.x, v.y};
  const int32_t code = tmq_geo_DirectionCode(&p, &vehicle, v.heading);
  // The remaining codes leave side untouched while the function still returns 2 or 8. Callers
  // therefore start with -1 and test both the return value and the side. Code 5 on the last leg
  // gives side 0 and returns 2.
  if (code == 2 || code == 5 || code == 8) *side = 0;
  if (code == 4 || code == 6 || code == 7) *side = 1;
  return last ? 2 : 8;
}

namespace {

void walking_checks(TmqHcFollowState* s, TmqGuideEngine* engine) {
  const TmqMatchedPos* m = engine->matched;
  const TmqLocOutput& o = m->output;
  const TmqRouteOptions& opt = s->options;
  if (o.status & kStatusOffRoute) {
    // The warning is queued only while the owner is 0. The owner goes back to 0 when the off-route
    // bit clears, so leaving the route again can bring a new warning.
    if (s->offRouteOwner == 0 && tmq_hc_voice_CanPlay(kRoutePromptKind, 1) != 0) {
      const TmqPhraseCode c = phrase(route_phrase::kMayHaveLeftRoute);
      tmq_hc_voice_EnqueueOwned(&c, 1, kRoutePromptKind, &s->offRouteOwner);
    }
  } else {
    s->offRouteOwner = 0;
  }
  if (match_class(o.status) == 1 && (o.status & kStatusCheckOver) != 0) {
    // refTime steers the wrong-way check: -1 means armed, a positive value is the time it began,
    // and 0 means finished. Nothing in this function arms it again.
    s->refTime = 0;
    return;
  }
  const int32_t now = o.lastDrTime;
  if (s->refTime == -1 && now > 0) {
    const TmqRouteStore* store = route();
    const int32_t leg = first_open_leg(store);
    if (leg < 0) {
      // All legs of a route have been passed, so there is no start to walk towards. Returning here
      // leaves the check armed.
      if (store != nullptr && store->head.segmentCount > 0) return;
    } else {
      const TmqRouteSegment& seg = store->segments[leg];
      s->refBearing = static_cast<int16_t>(tmq_geo_Bearing(seg.startX - o.x, seg.startY - o.y));
    }
    s->refTime = now;
    return;
  }
  if (s->refTime <= 0) return;
  // Turns a clockwise heading from north into the anticlockwise angle from east used by the
  // reference bearing: 0 becomes 90, 90 becomes 0 and 270 becomes 180.
  const int32_t heading = std::abs(450 - o.heading) % 360;
  if (tmq_hc_rp_InDirectionWindow(s->refBearing, static_cast<int32_t>(route_option::window_half_width(opt)), heading) !=
      0) {
    s->refTime = 0;
    return;
  }
  // A zero coordinate stands for no previous position, so the first step adds nothing.
  if (s->lastX != 0 && s->lastY != 0) s->wrongWayDistance += tmq_geo_MapDistance(s->lastX, s->lastY, o.x, o.y);
  // Times are in milliseconds and one second is added: with a limit of 10 seconds the time test
  // passes once more than 9 seconds lie between the two fixes. The walked distance must exceed its
  // own limit as well.
  const int64_t elapsed = static_cast<int64_t>(now) - s->refTime + 1000;
  if (elapsed > static_cast<int64_t>(route_option::walk_seconds(opt)) * 1000 &&
      std::lround(s->wrongWayDistance) > static_cast<long>(route_option::walk_distance(opt))) {
    if (tmq_hc_voice_CanPlay(kRoutePromptKind, 1) != 0) {
      const TmqPhraseCode c = phrase(route_phrase::kWrongDirection);
      tmq_hc_voice_Enqueue(&c, 1, kRoutePromptKind);
    }
    // The check ends even when the voice queue refused the warning, so one arming leads to one
    // attempt at most.
    s->refTime = 0;
  }
}

bool is_way_word(const TmqPhraseCode& c, const char16_t* wayWord) {
  // Text items are compared by address, not by characters, so this matches only an item holding
  // the very pointer stored in wayWord.
  if (c.itemKind == TMQ_ITEM_TEXT) return reinterpret_cast<const char16_t*>(c.value) == wayWord;
  return c.value == route_phrase::kWayWord;
}

// The side of the road the destination or waypoint lies on, after the
// "arrive at" phrase.
void destination_side(TmqHcFollowState* s, TmqGuideEngine* engine, TmqPhraseCode* codes, int32_t count) {
  if (s->wayWord == nullptr && tmq_hc_voice_IsTextMode() != 0)
    s->wayWord = tmq_hc_voice_GetPhraseText(route_phrase::kWayWord);
  if (s->wayWord == nullptr) return;
  int32_t i = 0;
  while (i < count && !is_way_word(codes[i], s->wayWord)) ++i;
  // The phrase to extend stands two places after the way word. When no way word was found i equals
  // count, and the same test returns.
  if (i + 2 >= count) return;
  TmqPhraseCode& c = codes[i + 2];
  int16_t side = -1;
  TmqPlanPoint point;
  const int32_t r = tmq_hc_rp_FindDestinationSide(engine, &side, &point);
  if (r == 0 || side == -1) return;
  const char16_t* t = c.itemKind == TMQ_ITEM_TEXT ? reinterpret_cast<const char16_t*>(c.value)
                                                  : tmq_hc_voice_GetPhraseText(static_cast<int32_t>(c.value));
  char16_t buf[kPromptTextUnits] = {};
  append(buf, t);
  // A point whose name contains the default text gets no noun before the side; for others the
  // return value 2 selects the destination word and 8 the waypoint word.
  if (!contains(point.name, kDefaultPointName)) append(buf, r == 2 ? kDestinationWord : kWaypointWord);
  append_phrase(buf, side == 1 ? route_phrase::kLeftSide : route_phrase::kRightSide);
  std::memcpy(s->promptText, buf, sizeof buf);
  c = text(s->promptText);
}

}  // namespace

void tmq_hc_rp_FillPromptText(TmqHcFollowState* s, TmqGuideEngine* engine, const void* heads, TmqPhraseCode* codes,
                              int32_t capacity) {
  if (s == nullptr || engine == nullptr || engine->matched == nullptr) return;
  const TmqLocOutput& o = engine->matched->output;
  // Tried before the test for null heads, so the start sentence can come while there are no
  // objects yet.
  tmq_hc_rp_SpeakRouteStart(engine, s, o.x, o.y);
  if (heads == nullptr) return;
  if (engine->matched->navMode == kNavModeWalking && (gps_state(o.status) == 2 || match_class(o.status) == 1))
    walking_checks(s, engine);
  int slot = -1;
  const int count = tmq_gd_BuildObjectPrompt(engine, 0, capacity, codes, &slot);
  if (count < 1 || tmq_hc_voice_IsMuted() != 0) return;
  destination_side(s, engine, codes, count);
  // An object prompt takes the place of a start sentence still waiting. This comes after the tests
  // for an empty prompt and for muting, so neither of those cancels it.
  tmq_hc_voice_EnqueueOwned(nullptr, 0, kRoutePromptKind, &s->startPromptOwner);
  int kind = kRoutePromptKind;
  // The slot starts at -1 and may stay there, in which case the kind is decided by the phrase
  // codes alone.
  const TmqGuideObject* object = slot >= 0 && slot < kGuideObjectSlots ? &engine->work->objects.slots[slot] : nullptr;
  const bool type8 = object != nullptr && object->common.type == 8;
  if (type8 && sub_kind(object->common) == 3) {
    kind = kPointPromptKind;
  } else if ((type8 && sub_kind(object->common) == 2) ||
             (count == 1 && codes[0].itemKind == TMQ_ITEM_PHRASE_ID && codes[0].value == route_phrase::kNameChange)) {
    kind = kNameChangePromptKind;
  }
  // Guidance builds no lane warnings yet, so the lane-change phrase stays.
  if (tmq_hc_voice_CanPlay(kind, 1) != 0) tmq_hc_voice_Enqueue(codes, count, kind);
}
