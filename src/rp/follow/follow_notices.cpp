// Road notices of a full route-following run: the objects-ahead, camera and
// user-camera checks in the order of the route options, the spoken notice,
// its place on the route, the guidance state's notice fields and the notice
// pairs; and the map view's drawing of the objects ahead and the cameras.
#include "rp/follow/follow_notices.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "core/routes.h"
#include "dal/road_network.h"
#include "guide/guide_module.h"
#include "guide/guide_work.h"
#include "guide/route_ring.h"
#include "loc/engine.h"
#include "loc/match.h"
#include "loc/module.h"
#include "rp/follow/follow_options.h"
#include "rp/follow/host_callbacks.h"
#include "rp/module/avoid_items.h"
#include "rp/module/module_state.h"
#include "tile/module.h"
#include "util/geodesy.h"
#include "util/strings.h"
#include "voice/camera.h"
#include "voice/approach_point.h"
#include "voice/objects_ahead.h"
#include "voice/prompt_events.h"
#include "voice/voice.h"

namespace {

// The pairs keep notices as raw bytes written with memcpy, so a notice type that outgrew
// kNoticeRecordBytes would overwrite what lies behind its slot.
static_assert(sizeof(TmqCameraNotice) <= kNoticeRecordBytes, "a camera notice fits its pair's record");
static_assert(sizeof(TmqNoticeHit) <= kNoticeRecordBytes, "an object notice fits its pair's record");

// Null until tmq_hc_rp_SetUserCameraCheck is called; user_camera_check then reports no notice.
TmqUserCameraCheck g_userCameraCheck = nullptr;

// The route changed (planning may tell it on its worker thread): the next
// notice step resets what the objects ahead and the cameras announced.
std::atomic<bool> g_routeChanged{false};
// Only raises the flag, because it can run on another thread. The resets themselves wait for the
// next tmq_hc_rp_RunNoticeChecks.
void route_changed() { g_routeChanged = true; }
// Can be called on every run: the whole table is searched for an existing entry before the first
// free slot is used, so the callback is never entered twice. If the table is full, nothing is
// registered.
void watch_route(TmqRouteStore* store, bool on) {
  if (store == nullptr) return;
  TmqRouteChangedFn* free_slot = nullptr;
  for (TmqRouteChangedFn& fn : store->changedCallbacks) {
    if (fn == route_changed) {
      if (!on) fn = nullptr;
      return;
    }
    if (fn == nullptr && free_slot == nullptr) free_slot = &fn;
  }
  if (on && free_slot != nullptr) *free_slot = route_changed;
}

constexpr int32_t kSectionKind = 4;  // interval speed-check section
constexpr uint32_t kSubKindBits = 0x7, kValueBits = 0xFF;
constexpr int kExtraShift = 16;

// ---- the services the camera sources call out to ----
int can_play(void*, int32_t kind, int32_t mode) { return tmq_hc_voice_CanPlay(kind, mode); }
int text_mode(void*) { return tmq_hc_voice_IsTextMode(); }
// Gives the length of the text placed in the buffer, or -1 if there is no such phrase or no room
// to write to.
int phrase_text(void*, int32_t id, char16_t* buffer, int32_t capacity) {
  const char16_t* text = tmq_hc_voice_GetPhraseText(id);
  if (text == nullptr || buffer == nullptr || capacity <= 0) return -1;
  return tmq_util_WcsLen(tmq_util_WcsCopyN(buffer, text, capacity));
}
int link_class(void*, int32_t link, int32_t cell, int32_t* roadClass, int32_t* attribute) {
  // The range is tested before the index is narrowed to 16 bits; 40000 would otherwise turn into
  // -25536 and ask for another link.
  if (link < 0 || link > INT16_MAX || roadClass == nullptr || attribute == nullptr) return -1;
  uint32_t word = 0;
  if (tmq_loc_ReadLinkAttr(cell, static_cast<int16_t>(link), &word) != 0) return -1;
  TmqLocLinkInfo info{};
  info.attr = word;
  *roadClass = tmq_loc_LinkClass(info);
  *attribute = tmq_loc_LinkAttribute(info);
  return 0;
}
// Route marks: a candidate whose camera lies on a route link within `reach`
// metres ahead of the vehicle. The camera's road is the nearest road to its
// point within 10 units, taken with its links on every level; the route links
// are walked on guidance's route-link ring from the vehicle's link.
constexpr int32_t kCameraRoadReach = 10;
// Ring entries are links of the search level (level code 2) or of level 4.
constexpr int32_t kLevelCodeSearch = 2, kLevelCodeLevel4 = 4;

// The roads of the last fix's candidates: a camera keeps its road from fix to
// fix, so the road search and the routing-cell read run once per camera.
struct CameraRoad {
  // A cached road is reused only if id and both coordinates agree, so a camera that moved under
  // the same id is searched again.
  uint32_t id = 0;
  int32_t x = 0, y = 0;
  TmqCameraLinkSegment segment;
};
CameraRoad g_roads[kCameraCandidateRoom];
int32_t g_roadCount = 0;
std::vector<TmqCameraRouteLink> g_ahead;  // kept for its room

// Looks in the cache first and searches the road network only for a camera not seen on the last
// fix. valid is set only if both the nearest road and its link segment are found. A failed search
// is cached by the caller as well, so it is not repeated while the camera stays a candidate.
TmqCameraLinkSegment road_of(const TmqCameraRecord& camera, const TmqHcRpState* planner) {
  for (int32_t i = 0; i < g_roadCount; ++i)
    if (g_roads[i].id == camera.id && g_roads[i].x == camera.cameraX && g_roads[i].y == camera.cameraY)
      return g_roads[i].segment;
  TmqCameraLinkSegment seg;
  TmqNearRoad road{};
  int32_t found = 1;
  TmqAvoidItem item;
  if (tmq_dal_find_nearest_road(camera.cameraX, camera.cameraY, kCameraRoadReach, &found, &road) == 0 && found >= 1 &&
      tmq_hc_rp_GetLinkSegment(planner, road.cell_id, road.link, &item) == 0) {
    seg.valid = true;
    for (int l = 0; l < 4; ++l) seg.cellIds[l] = item.cells[l], seg.links[l] = item.links[l];
  }
  return seg;
}

// Collects two lists, the road segment of each candidate and the route links ahead, and leaves the
// matching to tmq_voice_MarkCamerasOnRoute. Nothing is marked without a guidance engine, its work
// data or the planner state.
void mark_on_route(void*, TmqCameraRecord* candidates, int32_t count, int32_t reach) {
  if (candidates == nullptr || count <= 0) return;
  TmqGuideEngine* engine = tmq_gd_ModuleEngine();
  const TmqHcRpState* planner = tmq_hc_rp_GetState();
  if (engine == nullptr || engine->work == nullptr || planner == nullptr) return;
  // The local arrays and the cache have this much room; candidates beyond it are not passed on for
  // marking.
  if (count > kCameraCandidateRoom) count = kCameraCandidateRoom;
  // The new cache is built aside because road_of still reads the old one during the loop. Written
  // in place, a camera moving from index 0 to 1 would find its old entry already replaced.
  CameraRoad roads[kCameraCandidateRoom];
  TmqCameraLinkSegment segments[kCameraCandidateRoom];
  for (int32_t i = 0; i < count; ++i) {
    segments[i] = road_of(candidates[i], planner);
    roads[i] = {candidates[i].id, candidates[i].cameraX, candidates[i].cameraY, segments[i]};
  }
  std::copy(roads, roads + count, g_roads);
  g_roadCount = count;
  TmqRouteRing* ring = &engine->work->ring;
  g_ahead.clear();
  int32_t driven = 0;
  // A link is taken if it begins within reach, counted from the start of the vehicle's link. With
  // reach 500 and links of 200, 250, 100 and 80 metres, driven goes 0, 200, 450, 550, so three
  // links are listed and the fourth is not.
  for (TmqRouteRingEntry* e = tmq_gd_GetRouteLink(ring, 0); e != nullptr && driven <= reach;
       e = tmq_gd_GetRouteLinkNext(ring, e)) {
    TmqCameraRouteLink link;
    link.cellId = ring_entry::cell(*e);
    link.linkIndex = ring_entry::link(*e);
    link.levelCode = ring_entry::level4(*e) ? kLevelCodeLevel4 : kLevelCodeSearch;
    link.length = ring_entry::length(*e);
    g_ahead.push_back(link);
    driven += link.length;
  }
  tmq_voice_MarkCamerasOnRoute(candidates, count, segments, g_ahead.data(), static_cast<int32_t>(g_ahead.size()),
                               reach);
}

// The over-speed words follow the route options' walking word.
uint32_t route_flags(void* context) {
  // The context is the state that services() put into the table, so the options are read afresh at
  // each call.
  const auto* s = static_cast<const TmqHcFollowState*>(context);
  return s != nullptr ? s->options.optWalk : 0;
}

int project_onto_route(void*, int32_t x, int32_t y, int32_t radius, int32_t* outX, int32_t* outY) {
  return tmq_hc_map_ProjectOntoRoute(x, y, radius, outX, outY);
}
int catalog_mode(void*) { return tmq_hc_GetCatalogMode(); }

TmqCameraServices services(TmqHcFollowState* s) {
  TmqCameraServices svc{};
  svc.projectOntoRoute = project_onto_route;
  svc.catalogMode = catalog_mode;
  svc.context = s;
  svc.canPlay = can_play;
  svc.isTextMode = text_mode;
  svc.phraseText = phrase_text;
  svc.linkClass = link_class;
  svc.routeFlags = route_flags;
  svc.markOnRoute = mark_on_route;
  return svc;
}

// The assertion ties the raw copy to the five-word array; adding an option word without widening
// the callers' arrays stops the build.
void option_words(const TmqRouteOptions& o, uint32_t words[5]) {
  static_assert(sizeof(TmqRouteOptions) == 5 * sizeof(uint32_t));
  std::memcpy(words, &o, sizeof o);
}

void store_record(uint8_t* bytes, const TmqCameraNotice& n) {
  // The slot is larger than or equal to the notice, so it is zeroed first and no bytes of an
  // earlier, longer record remain behind the new one.
  std::memset(bytes, 0, kNoticeRecordBytes);
  std::memcpy(bytes, static_cast<const void*>(&n), sizeof n);
}
void clear_pair(TmqHcFollowState* s, int pair) {
  s->noticeSummary[pair] = TmqNoticeSummary{};
  std::memset(s->noticeRecord[pair], 0, kNoticeRecordBytes);
}

// The camera's approach segment as the table's box test takes it.
TmqCameraRecord approach_of(const TmqCameraNotice& n) {
  // Only the two end points are set, which is all the approach test needs here; the record is not
  // a full camera.
  TmqCameraRecord r;
  r.approachX = n.approachX, r.approachY = n.approachY;
  r.cameraX = n.cameraX, r.cameraY = n.cameraY;
  return r;
}
// The section from the camera to its end, for pair 2.
TmqCameraRecord section_of(const TmqCameraNotice& n) {
  // Shifts the roles by one: the camera takes the place of the approach point and the section's
  // end that of the camera, so the same box test covers the stretch between them.
  TmqCameraRecord r;
  r.approachX = n.cameraX, r.approachY = n.cameraY;
  r.cameraX = n.endX, r.cameraY = n.endY;
  return r;
}
// A point counts as unset only if both coordinates are 0; one nonzero coordinate is enough.
bool has_segment(const TmqCameraRecord& r) {
  return (r.approachX != 0 || r.approachY != 0) && (r.cameraX != 0 || r.cameraY != 0);
}

void copy_to_guide(TmqGuideState& g, const TmqNoticeSummary& summary) {
  // Replaces source, sub-kind and value in the guidance word and leaves its other bits as they
  // were.
  g.noticeWord = (g.noticeWord & ~(kNoticeSourceMask | kNoticeSubKindMask | kNoticeValueMask)) |
                 (summary.noticeWord & (kNoticeSourceMask | kNoticeSubKindMask | kNoticeValueMask));
  g.noticeKind = summary.noticeKind;
  g.noticeValue = summary.noticeValue;
  g.noticeValue2 = summary.noticeValue2;
  g.noticeValue3 = summary.noticeValue3;
}

// Converts the phrases to codes and queues at most kNoticePhraseCapacity of them; with nothing to
// say the queue is not touched.
void queue(const TmqCameraPhrase* phrases, int32_t count, int32_t kind) {
  if (count <= 0) return;
  TmqPhraseCode codes[kNoticePhraseCapacity];
  const int32_t n = count < kNoticePhraseCapacity ? count : kNoticePhraseCapacity;
  for (int32_t i = 0; i < n; ++i) codes[i] = tmq_voice_PhraseCodeOf(phrases[i]);
  tmq_hc_voice_Enqueue(codes, n, kind);
}

// The camera check: 0 with `notice` filled and its phrases queued under `kind`.
int camera_check(TmqHcFollowState* s, bool routePresent, int32_t kind, TmqCameraNotice* notice) {
  // Reads the current fix, flattens the options into words and lets the voice module choose the
  // notice. Nothing is queued when it reports none, so a result of -1 has no spoken effect here.
  TmqCameraFix fix;
  tmq_voice_ReadCameraFix(&fix, routePresent);
  uint32_t words[5];
  option_words(s->options, words);
  TmqCameraPhrase phrases[kNoticePhraseCapacity];
  int32_t count = 0;
  if (tmq_voice_UpdateCameraNotices(fix, services(s), notice, words, phrases, kNoticePhraseCapacity, &count) != 0)
    return -1;
  queue(phrases, count, kind);
  return 0;
}

// ---- the objects ahead ----
int32_t driven_of(const TmqHcFollowState& s) {
  // Metres of the route already behind the vehicle: a route of 12000 with 4500 left gives 7500.
  // Without a route length the answer is 0.
  return s.guide.routeLength > 0 ? s.guide.routeLength - s.guide.destDistance : 0;
}

TmqVoiceGuide g_voiceGuide;  // the along-route distance reads guidance through it
int route_distance(void*, int32_t x, int32_t y, int32_t corridor, int32_t limit, int32_t* distance) {
  // The engine is fetched again on each call, so the shared guide never keeps a pointer from
  // before guidance was restarted.
  g_voiceGuide.guide = tmq_gd_ModuleEngine();
  if (g_voiceGuide.guide == nullptr) return 0;
  return tmq_voice_RouteDistanceToPoint(&g_voiceGuide, x, y, corridor, limit, distance);
}

void store_object(uint8_t* bytes, const TmqNoticeHit& n) {
  std::memset(bytes, 0, kNoticeRecordBytes);
  std::memcpy(bytes, &n, sizeof n);
}

// The objects-ahead check: 0 with `notice` filled and its text queued under `kind`.
int objects_check(TmqHcFollowState* s, bool routePresent, int32_t kind, bool updateOnly, TmqNoticeHit* notice) {
  // The area's two callbacks are set before each check, because the update below works without
  // being handed them. count goes in as the room in codes and is read back as the number to queue.
  TmqAheadArea* area = tmq_voice_GetAheadSearchArea();
  area->phraseText = tmq_hc_voice_GetPhraseText;
  area->canPlay = tmq_hc_voice_CanPlay;
  TmqPhraseCode codes[kNoticePhraseCapacity];
  int32_t count = kNoticePhraseCapacity;
  const int r = tmq_voice_UpdateObjectsAhead(tmq_voice_GetAheadState(), tmq_hc_rp_AheadFix(s, routePresent),
                                             tmq_hc_rp_AheadServices(), notice, s->options.optFlags, codes, &count,
                                             updateOnly);
  if (r != 0) return -1;
  if (count > 0) tmq_hc_voice_Enqueue(codes, count, kind);
  return 0;
}

int user_camera_check(TmqCameraNotice* notice) {
  if (g_userCameraCheck == nullptr) return -1;
  TmqPhraseCode codes[kNoticePhraseCapacity];
  int32_t count = kNoticePhraseCapacity;
  *notice = TmqCameraNotice{};
  if (g_userCameraCheck(notice, codes, &count) != 0) return -1;
  // The callback reports its own count, so it is cut to the array's size before the codes are
  // queued.
  if (count > 0) tmq_hc_voice_Enqueue(codes, std::min(count, kNoticePhraseCapacity), kNoticeKindUserCamera);
  return 0;
}

// The notice point replaced by its place on the route, when it lies near it.
void place_on_route(int32_t* x, int32_t* y) {
  // If the projection fails, the point keeps its own coordinates.
  int32_t px = 0, py = 0;
  if (tmq_hc_map_ProjectOntoRoute(*x, *y, kNoticeProjectMetres, &px, &py) == 0) *x = px, *y = py;
}

}  // namespace

// Copied out rather than cast, since the record is a plain byte array that need not be aligned for
// the notice type.
TmqNoticeHit tmq_hc_rp_ObjectRecord(const uint8_t* record) {
  TmqNoticeHit n;
  std::memcpy(&n, record, sizeof n);
  return n;
}

TmqCameraNotice tmq_hc_rp_CameraRecord(const uint8_t* record) {
  TmqCameraNotice n;
  std::memcpy(static_cast<void*>(&n), record, sizeof n);
  return n;
}

// Packs the notice for the guidance state. A limit of 80 puts 80 into the value bits and
// noticeValue. For a speed-check section the word also carries the section state, and noticeValue
// holds the extra in its upper half: limit 80 with extra 2 gives 131152.
TmqNoticeSummary tmq_hc_rp_CameraSummary(const TmqCameraNotice& n) {
  TmqNoticeSummary summary{};
  summary.noticeWord = kNoticeCamera | ((static_cast<uint32_t>(n.limit) & kValueBits) << kNoticeValueShift);
  summary.noticeValue = n.limit;
  if (n.kind == kSectionKind) {
    summary.noticeWord |= (static_cast<uint32_t>(n.sectionState) & kSubKindBits) << kNoticeSubKindShift;
    summary.noticeValue = static_cast<int32_t>((static_cast<uint32_t>(n.limit) & 0xFFFFu) |
                                               (static_cast<uint32_t>(n.sectionExtra) << kExtraShift));
  }
  summary.noticeKind = n.kind;
  // Kept as a signed 16-bit value, so only lengths up to 32767 come through unchanged.
  summary.noticeValue2 = static_cast<int16_t>(n.length());
  summary.noticeValue3 = n.distance();
  return summary;
}

// A user camera is refused too, since it is stored with a source of its own. On false the output
// is left untouched.
bool tmq_hc_rp_CameraRecordOf(const TmqHcFollowState& s, int32_t pair, TmqCameraNotice* out) {
  if (pair < 0 || pair >= kNoticePairs || out == nullptr) return false;
  if ((s.noticeSummary[pair].noticeWord & kNoticeSourceMask) != kNoticeCamera) return false;
  *out = tmq_hc_rp_CameraRecord(s.noticeRecord[pair]);
  return true;
}

// Measures the distance again for a stored notice and returns -1 once the vehicle is outside its
// reach. Objects are measured along the route, cameras in a straight line within their approach
// segment.
int32_t tmq_hc_rp_UpdateNoticeDistance(TmqNoticeSummary* summary, uint8_t* record, int32_t vehicleX,
                                       int32_t vehicleY, int32_t driven) {
  if (summary == nullptr || record == nullptr) return -1;
  const uint32_t source = summary->noticeWord & kNoticeSourceMask;
  if (source == kNoticeObject) {
    const TmqNoticeHit n = tmq_hc_rp_ObjectRecord(record);
    const int32_t at = notice_hit::route_position(n), range = notice_hit::limit(n);
    // With the object at 5000 and a range of 300, a vehicle at 4800 gets 200. At 4600 it is still
    // too far off, and at 5001 it has passed; both give -1.
    if (driven > at || at > driven + range) return -1;
    summary->noticeValue3 = at - driven;
    return 0;
  }
  if (source != kNoticeCamera) return -1;
  TmqCameraNotice n = tmq_hc_rp_CameraRecord(record);
  const TmqCameraRecord approach = approach_of(n);
  if (!has_segment(approach) || !tmq_voice_InCameraApproach(approach, vehicleX, vehicleY)) return -1;
  int32_t d = tmq_geo_MapDistanceInt(vehicleX, vehicleY, n.cameraX, n.cameraY);
  if (d < 0) d = 0;
  // The record keeps the distance in the low 16 bits of distanceWord, so it is limited to 65535 to
  // leave the upper half intact.
  if (d > 0xFFFF) d = 0xFFFF;
  summary->noticeValue3 = d;
  n.distanceWord = (n.distanceWord & 0xFFFF0000u) | static_cast<uint32_t>(d);
  store_record(record, n);
  return 0;
}

namespace {

// Pair 1 follows the notice: pair 0's record moves into it unless the notice is
// the one already followed (kept), then its distance from the vehicle is
// measured. -1 with the pair cleared when the vehicle has left its reach.
int32_t track_notice(TmqHcFollowState* s, bool kept, int32_t vehicleX, int32_t vehicleY) {
  // Pair 0 still holds the previous run's notice here, so copying it keeps that one alive while
  // the new notice takes over pair 0.
  if (!kept) {
    s->noticeSummary[1] = s->noticeSummary[0];
    std::memcpy(s->noticeRecord[1], s->noticeRecord[0], kNoticeRecordBytes);
  }
  if (tmq_hc_rp_UpdateNoticeDistance(&s->noticeSummary[1], s->noticeRecord[1], vehicleX, vehicleY, driven_of(*s)) !=
      0) {
    clear_pair(s, 1);
    return -1;
  }
  return 0;
}

}  // namespace

// Decides whether a second notice is shown beside the new one. The same camera with one notice
// before means there is nothing else to follow. The same camera with two keeps pair 1 and measures
// it again. A different camera moves the old one into pair 1. Must run before pair 0 is
// overwritten.
int32_t tmq_hc_rp_TrackCameraNotice(TmqHcFollowState* s, const TmqCameraNotice& notice, int32_t previousCount,
                                    int32_t vehicleX, int32_t vehicleY) {
  if (s == nullptr || (previousCount != 1 && previousCount != 2)) return -1;
  TmqCameraNotice last;
  const bool hadCamera = tmq_hc_rp_CameraRecordOf(*s, 0, &last);
  // Compared by place, kind and limit. The stored position was already moved onto the route, so
  // the new notice has to be moved in the same way before this call.
  const bool same = hadCamera && last.x == notice.x && last.y == notice.y && last.kind == notice.kind &&
                    last.limit == notice.limit;
  if (same && previousCount == 1) return -1;
  return track_notice(s, same, vehicleX, vehicleY);
}

// Works from the record already in pair 2; of the new notice only the kind matters. The pair is
// cleared as soon as that kind is not a section, the end point is not set or the vehicle has left
// the stretch.
int32_t tmq_hc_rp_UpdateSectionNotice(TmqHcFollowState* s, const TmqCameraNotice& notice, int32_t vehicleX,
                                      int32_t vehicleY) {
  if (s == nullptr) return -1;
  TmqCameraNotice section;
  const bool have = tmq_hc_rp_CameraRecordOf(*s, 2, &section);
  const TmqCameraRecord seg = have ? section_of(section) : TmqCameraRecord{};
  if (!have || section.endX <= 0 || section.endY <= 0 || notice.kind != kSectionKind ||
      !tmq_voice_InCameraApproach(seg, vehicleX, vehicleY)) {
    clear_pair(s, 2);
    return -1;
  }
  // The third value is the straight distance left to the section's end, the second the straight
  // length of the whole section.
  s->noticeSummary[2].noticeValue3 = tmq_geo_MapDistanceInt(vehicleX, vehicleY, section.endX, section.endY);
  s->noticeSummary[2].noticeValue2 =
      tmq_geo_MapDistanceInt(section.cameraX, section.cameraY, section.endX, section.endY);
  return 0;
}

TmqNoticeSummary tmq_hc_rp_ObjectSummary(const TmqNoticeHit& n) {
  TmqNoticeSummary summary{};
  summary.noticeWord = kNoticeObject;
  summary.noticeKind = notice_hit::type(n);
  // The mark is cut to 16 bits, the same form in which tmq_hc_rp_TrackObjectNotice compares it.
  summary.noticeValue = static_cast<int16_t>(notice_hit::mark(n));
  summary.noticeValue2 = notice_hit::limit(n);
  summary.noticeValue3 = notice_hit::ahead(n);
  return summary;
}

// Follows the same scheme as the camera version, with one more case: after a count of 3 the record
// in pair 1 is not kept even for the same object, but replaced by pair 0.
int32_t tmq_hc_rp_TrackObjectNotice(TmqHcFollowState* s, const TmqNoticeHit& notice, int32_t previousCount,
                                    int32_t vehicleX, int32_t vehicleY) {
  if (s == nullptr || previousCount == 0) return -1;
  const bool hadObject = (s->noticeSummary[0].noticeWord & kNoticeSourceMask) == kNoticeObject;
  // Read whatever pair 0 holds; hadObject below keeps bytes of a camera from being taken for an
  // object.
  const TmqNoticeHit last = tmq_hc_rp_ObjectRecord(s->noticeRecord[0]);
  const bool same = hadObject && last.x == notice.x && last.y == notice.y &&
                    notice_hit::type(last) == notice_hit::type(notice) &&
                    static_cast<int16_t>(notice_hit::mark(last)) == static_cast<int16_t>(notice_hit::mark(notice));
  const bool kept = same && previousCount != 3;
  if (kept && previousCount == 1) return -1;
  return track_notice(s, kept, vehicleX, vehicleY);
}

// Without a matched position only the route fields are filled and the rest keep their defaults. A
// missing state leaves the driven distance at its default too.
TmqAheadFix tmq_hc_rp_AheadFix(const TmqHcFollowState* s, bool routePresent) {
  TmqAheadFix fix;
  fix.routePresent = routePresent;
  if (s != nullptr) fix.routeDriven = driven_of(*s);
  const TmqMatchedPos* m = tmq_hc_loc_GetMatchedPos();
  if (m == nullptr) return fix;
  const TmqLocOutput& o = m->output;
  fix.x = o.x, fix.y = o.y;
  fix.heading = o.heading;
  fix.runMode = m->navMode;
  fix.matchClass = static_cast<int32_t>((o.status & kOutKindMask) >> kOutKindShift);
  fix.alongLink = (o.status & kOutAlongLink) != 0;
  fix.cellId = o.cellId;
  fix.linkIndex = o.linkId;
  fix.speedKmh = o.speed / 1000;
  fix.gpsUsable = tmq_hc_loc_IsGpsUsable(0) == 1;
  fix.auxFlag = tmq_hc_loc_GetAuxFlag() != 0;
  return fix;
}

// Takes the voice module's defaults and replaces only the distance along the route, which needs
// the guidance engine.
TmqAheadServices tmq_hc_rp_AheadServices() {
  TmqAheadServices svc = tmq_voice_DefaultAheadServices();
  svc.routeDistance = route_distance;
  return svc;
}

// Objects can be drawn without a follow state, but cameras cannot, because their services carry
// the state as context.
void tmq_hc_rp_DrawRoadNotices(TmqAheadDrawFn drawObject, TmqCameraDrawFn drawCamera, TmqAheadProjectFn project,
                               const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy,
                               int32_t margin, void* tag) {
  if (project == nullptr || mapRect == nullptr || clipRect == nullptr) return;
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  const bool routePresent = store != nullptr && store->valid == 1;
  if (drawObject != nullptr)
    tmq_voice_DrawObjectsAhead(tmq_voice_GetAheadState(), tmq_hc_rp_AheadFix(s, routePresent),
                               tmq_hc_rp_AheadServices(), drawObject, project, mapRect, clipRect, dx, dy, margin, tag);
  if (drawCamera != nullptr && s != nullptr)
    tmq_voice_DrawCameras(services(s), drawCamera, project, mapRect, clipRect, dx, dy, margin, tag);
}

namespace {

// The map module's window and its screen points for the drawing below.
int window_point(void* tag, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  // The tag points at the window number. The screen coordinates are written only if the map could
  // convert the point.
  const int32_t point[2] = {x, y};
  int32_t out[2] = {};
  if (tmq_hc_map_WindowMapToScreen(*static_cast<const int*>(tag), point, out, nullptr) != 0) return -1;
  *sx = out[0], *sy = out[1];
  return 0;
}
void object_symbol(const TmqNoticeHit&, uint32_t point, int highlight, void* tag) {
  // Both screen coordinates come packed in one word, x in the low half and y in the high half. The
  // 16-bit casts bring back the sign: 0x0014FFF6 is x -10, y 20.
  tmq_hc_map_DrawNoticeSymbol(*static_cast<const int*>(tag), static_cast<int16_t>(point & 0xFFFFu),
                              static_cast<int16_t>(point >> 16),
                              highlight != 0 ? kNoticeSymbolAnnounced : kNoticeSymbolObject);
}
void camera_symbol(void* tag, const TmqCameraNotice&, int32_t sx, int32_t sy) {
  tmq_hc_map_DrawNoticeSymbol(*static_cast<const int*>(tag), sx, sy, kNoticeSymbolCamera);
}
// The notice being shown gets its marker over its symbol; the marker's
// callback hands the map point.
void notice_marker(const TmqNoticeSummary*, const uint8_t*, const int32_t point[2], intptr_t tag) {
  // Here the tag is the window number itself, not a pointer to it as in the symbol callbacks.
  int32_t screen[2] = {};
  const int window = static_cast<int>(tag);
  if (tmq_hc_map_WindowMapToScreen(window, point, screen, nullptr) != 0) return;
  tmq_hc_map_DrawNoticeSymbol(window, screen[0], screen[1], kNoticeSymbolMarker);
}

}  // namespace

// The markers are drawn after the symbols so that they lie on top. The address of the local tag is
// handed out for the length of the drawing call only.
void tmq_hc_rp_DrawRoadNoticesInWindow(int window, const int32_t mapRect[4], const int32_t screenRect[4]) {
  int tag = window;
  tmq_hc_rp_DrawRoadNotices(object_symbol, camera_symbol, window_point, mapRect, screenRect, 0, 0, 0, &tag);
  tmq_hc_rp_DrawNoticeMarkers(notice_marker, window, mapRect, screenRect, 0, 0, 0, window);
}

void tmq_hc_rp_SetUserCameraCheck(TmqUserCameraCheck check) { g_userCameraCheck = check; }

// A change still pending is dropped along with the registration, so it does not trigger a reset
// after the next start.
void tmq_hc_rp_StopNoticeWatch() {
  watch_route(tmq_hc_rp_GetRouteStore(), false);
  g_routeChanged = false;
}

// Finds at most one new notice per run, writes it to the guidance state and pair 0, and lets the
// tracking functions decide on the other pairs. The caller must have set the notice count to 0 and
// pass the earlier count in previousCount.
void tmq_hc_rp_RunNoticeChecks(TmqHcFollowState* s, int32_t previousCount, int32_t vehicleX, int32_t vehicleY,
                               bool routePresent) {
  if (s == nullptr) return;
  // Repeated on each run because the route store may not have existed before; an existing
  // registration is left alone.
  watch_route(tmq_hc_rp_GetRouteStore(), true);
  // Reads and clears the flag in one step. With a separate read and write, a change reported in
  // between would be lost.
  if (g_routeChanged.exchange(false)) {
    // A new route starts the announcements afresh; without one the objects
    // ahead search around the vehicle again.
    if (routePresent) {
      tmq_voice_ResetObjectsAhead();
      tmq_voice_ResetCameraSources();
    } else {
      tmq_voice_ResetObjectsAheadIfSet();
    }
  }
  // Objects ahead first, then the cameras, unless the options put the
  // cameras first; the user cameras are asked when neither has a notice.
  const bool camerasFirst = (s->options.optFlags & route_option::kCamerasFirst) != 0;
  TmqCameraNotice camera;
  TmqNoticeHit object{};
  uint32_t source = kNoticeNone;
  if (camerasFirst) {
    if (camera_check(s, routePresent, kNoticeKindFirst, &camera) == 0) {
      source = kNoticeCamera;
      // Brings the objects ahead up to date although the camera already won. The result is
      // ignored, and updateOnly is set for this call alone.
      objects_check(s, routePresent, kNoticeKindSecond, true, &object);
    } else if (objects_check(s, routePresent, kNoticeKindSecond, false, &object) == 0) {
      source = kNoticeObject;
    }
  } else {
    if (objects_check(s, routePresent, kNoticeKindFirst, false, &object) == 0)
      source = kNoticeObject;
    else if (camera_check(s, routePresent, kNoticeKindSecond, &camera) == 0)
      source = kNoticeCamera;
  }
  if (source == kNoticeNone && user_camera_check(&camera) == 0) source = kNoticeUserCamera;
  // The count stays at the caller's 0 and the pairs keep their old contents, so the count must be
  // checked before a pair is read.
  if (source == kNoticeNone) return;

  int32_t count = 1;
  TmqNoticeSummary summary;
  if (source == kNoticeObject) {
    summary = tmq_hc_rp_ObjectSummary(object);
    copy_to_guide(s->guide, summary);
    // The order matters: the point is moved onto the route first, since it is compared with a
    // stored point that was moved too, then the tracking reads the old pair 0, and only then is
    // pair 0 replaced.
    place_on_route(&object.x, &object.y);
    if (tmq_hc_rp_TrackObjectNotice(s, object, previousCount, vehicleX, vehicleY) == 0) ++count;
    s->noticeSummary[0] = summary;
    store_object(s->noticeRecord[0], object);
  } else {
    summary = tmq_hc_rp_CameraSummary(camera);
    // A user camera shares the camera layout but gets its own source. It is therefore not followed
    // in pairs 1 and 2, and later camera lookups pass over it.
    if (source == kNoticeUserCamera)
      summary.noticeWord = (summary.noticeWord & ~kNoticeSourceMask) | kNoticeUserCamera;
    copy_to_guide(s->guide, summary);
    place_on_route(&camera.x, &camera.y);
    if (source == kNoticeCamera) {
      if (tmq_hc_rp_TrackCameraNotice(s, camera, previousCount, vehicleX, vehicleY) == 0) ++count;
      tmq_hc_rp_UpdateSectionNotice(s, camera, vehicleX, vehicleY);
    }
    s->noticeSummary[0] = summary;
    store_record(s->noticeRecord[0], camera);
  }
  tmq_hc_rp_SetNoticeCountOf(*s, count);
}

// Setting the count to 0 is enough, as road_of looks no further than that; the next fix searches
// each road again.
void tmq_hc_rp_ForgetCameraRoads() { g_roadCount = 0; }

// Runs through the route change hook that start() registers. The route's cameras are loaded only
// if the voice module has a place for them.
void tmq_hc_rp_LoadCatalogueRouteNotices() {
  tmq_voice_LoadAheadList(tmq_hc_ReadCatalogItem);
  if (TmqNoticeSources* sources = tmq_voice_GetNoticeSources(); sources != nullptr && sources->routeCameras != nullptr)
    tmq_voice_LoadRouteCameras(sources->routeCameras, tmq_hc_ReadCatalogItem);
}
