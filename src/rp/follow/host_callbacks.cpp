// The host's route callbacks and the notice markers.
#include "rp/follow/host_callbacks.h"

#include <algorithm>

#include "core/context.h"
#include "core/core_block.h"
#include "guide/guide_objects.h"
#include "rp/module/module_state.h"
#include "rp/module/route_info.h"
#include "tile/module.h"
#include "util/byte_io.h"

namespace {

// Connects the host to route following in two ways, through callback words kept in the core's
// route-following table and through marker drawing for the map overlay. Event senders look up the
// first word at the moment of each event, so a replaced callback takes effect at once. Waypoint
// and cancel events come through a relay that has to be joined to the route-planning module, while
// object reports go straight to the host. Marker drawing turns a notice or restriction item into a
// map point, filters it by map and screen rectangle and hands survivors to the caller's draw
// function; its lookups go through a replaceable service table.
constexpr int32_t kBadArgument = 22;
constexpr int32_t kNoCore = 33;
constexpr int kRestrictionItemBytes = 64;

// Where the notice records keep their points: an object notice its first
// point at its start, a camera notice its camera point after its kind word.
namespace notice_record {
constexpr size_t kObjectFirstX = 0, kObjectFirstY = 4;
constexpr size_t kCameraX = 4, kCameraY = 8;
}  // namespace notice_record
// The restriction index is the last word of the guidance state's
// restriction item.
constexpr size_t kRestrictionIndexAt = sizeof(TmqGuideState::restriction) - 4;

// Points at slot 16 of the core's table, so index 0 is onRouteEvent and 1 to 4 are the further
// words. Null without a core, which callers must test.
TmqProc* callback_slots() {
  TmqCore* core = tmq_hc_GetCore();
  return core != nullptr ? &core->rpApi.slot[kRouteCallbackFirstSlot] : nullptr;
}

TmqRouteEventFn route_event_fn() {
  TmqProc* slots = callback_slots();
  return slots != nullptr ? reinterpret_cast<TmqRouteEventFn>(slots[0]) : nullptr;
}

// The route-planning module's waypoint and cancel events, relayed to the
// host's onRouteEvent with the module's event word.
int relay_route_event(int32_t code, uint32_t* word) {
  // The relay stays joined even if the slot is cleared directly, so the callback is tested again
  // here; without one the event counts as handled with 0.
  TmqRouteEventFn fn = route_event_fn();
  return fn != nullptr ? fn(code, word, 0, 0) : 0;
}

int default_point_to_screen(int window, const int32_t point[2], int32_t screen[2]) {
  return tmq_hc_map_WindowMapToScreen(window, point, screen, nullptr);
}

int default_notice_point(const TmqNoticeSummary& summary, const uint8_t* record, int32_t point[2]) {
  // Only source 2 uses the object layout; camera and user camera records share the point after the
  // kind word.
  const bool object = (summary.noticeWord & kNoticeSourceMask) == kNoticeObject;
  point[0] = rd_i32(record + (object ? notice_record::kObjectFirstX : notice_record::kCameraX));
  point[1] = rd_i32(record + (object ? notice_record::kObjectFirstY : notice_record::kCameraY));
  return 0;
}

// The restriction-notice store is not part of the engine yet.
int no_restriction_item(int32_t, void*, int32_t*, int32_t*) { return -1; }

int route_link_point(int32_t segment, int32_t link, int32_t point[2]) {
  TmqRouteLink l;
  // Segment and link are narrowed to 16 bits, so larger numbers would address another link. On an
  // error the point stays untouched.
  const int32_t rc = tmq_hc_rp_GetRouteLink(static_cast<int16_t>(segment), static_cast<int16_t>(link), &l);
  if (rc != 0) return rc;
  point[0] = l.nodeX;
  point[1] = l.nodeY;
  return 0;
}

// Starts with the defaults, so markers can be drawn before anyone sets services.
TmqMarkerServices g_markers = tmq_hc_rp_DefaultMarkerServices();

bool in_map_rect(const int32_t r[4], const int32_t p[2]) {
  // Taking the smaller and larger corner of each axis accepts a rectangle given in either corner
  // order.
  return p[0] >= std::min(r[0], r[2]) && p[0] <= std::max(r[0], r[2]) && p[1] >= std::min(r[1], r[3]) &&
         p[1] <= std::max(r[1], r[3]);
}

// The screen point of a map point when the map point lies in the map
// rectangle and its shifted screen point in the screen rectangle widened by
// the margin.
bool marker_point(int window, const int32_t mapRect[4], const int32_t screenRect[4], int32_t offsetX, int32_t offsetY,
                  int32_t margin, const int32_t point[2], int32_t screen[2]) {
  // The cheap map test comes first and spares the screen conversion for points outside the map.
  if (!in_map_rect(mapRect, point)) return false;
  if (g_markers.pointToScreen == nullptr || g_markers.pointToScreen(window, point, screen) != 0) return false;
  // The sums are made in 64 bits so that large offsets or margins cannot overflow. With offset 10,
  // right edge 800 and margin 5, screen x 795 gives 805 and passes, 796 does not. Unlike the map
  // rectangle, the screen rectangle must come with its smaller corner first.
  const int64_t x = static_cast<int64_t>(screen[0]) + offsetX, y = static_cast<int64_t>(screen[1]) + offsetY;
  return x >= static_cast<int64_t>(screenRect[0]) - margin && x <= static_cast<int64_t>(screenRect[2]) + margin &&
         y >= static_cast<int64_t>(screenRect[1]) - margin && y <= static_cast<int64_t>(screenRect[3]) + margin;
}

// Stops at the room, the source's length or its terminator, whichever comes first, and always
// terminates; room must be at least 1. A 32-unit name keeps at most 31 units.
void copy_units(char16_t* dst, int32_t room, const char16_t* src, int32_t srcUnits) {
  int32_t n = 0;
  for (; n < room - 1 && n < srcUnits && src[n] != 0; ++n) dst[n] = src[n];
  dst[n] = 0;
}

}  // namespace

int32_t tmq_hc_rp_SetRouteCallbacks(const TmqRouteCallbacks* callbacks) {
  if (callbacks == nullptr) return kBadArgument;
  TmqProc* slots = callback_slots();
  if (slots == nullptr) return kNoCore;
  slots[0] = reinterpret_cast<TmqProc>(callbacks->onRouteEvent);
  for (int i = 1; i < kRouteCallbackCount; ++i) slots[i] = reinterpret_cast<TmqProc>(callbacks->further[i - 1]);
  // Must follow the slot writes, because joining looks at slot 0 to decide between the relay and
  // null.
  tmq_hc_rp_JoinRouteEvents();
  return 0;
}

void tmq_hc_rp_JoinRouteEvents() {
  // The route-planning module raises its waypoint and cancel events through
  // the host's first callback, while there is one. The host may hang its
  // callbacks in before the module has started: the module's start joins them.
  TmqHcRpState* rp = tmq_hc_rp_GetState();
  if (rp != nullptr) rp->hostCallback = route_event_fn() != nullptr ? relay_route_event : nullptr;
}

int32_t tmq_hc_rp_GetRouteCallbacks(TmqRouteCallbacks* dst) {
  if (dst == nullptr) return kBadArgument;
  TmqProc* slots = callback_slots();
  if (slots == nullptr) return kNoCore;
  dst->onRouteEvent = reinterpret_cast<TmqRouteEventFn>(slots[0]);
  for (int i = 1; i < kRouteCallbackCount; ++i) dst->further[i - 1] = reinterpret_cast<void*>(slots[i]);
  return 0;
}

int32_t tmq_hc_rp_ReportObject(const TmqGuideCommon* head) {
  TmqRouteEventFn fn = route_event_fn();
  if (fn == nullptr || head == nullptr) return 0;
  // The entry lives on the stack, so the host may use the pointer only during the call. Zero
  // filling leaves the kind bits at road.
  TmqRoadNameEntry entry{};
  entry.x = head->x;
  entry.y = head->y;
  entry.viewStartDistance = -1;
  entry.distance = head->distanceAhead;
  // The guidance sizes are in bytes and are halved into 16-bit units.
  copy_units(entry.name, kRoadNameUnits, head->roadName, kGuideNameBytes / 2);
  copy_units(entry.name2, kRoadNameUnits, head->signText, kGuideTextBytes / 2);
  if ((head->maneuver & 1) != 0) entry.flags |= road_name::kActive;
  // Only the low six bits of the direction survive the mask. Direction 5 with the active bit set
  // gives 0x14000 | 0x40 = 0x14040.
  entry.flags |= (static_cast<uint32_t>(head->direction) << road_name::kClassShift) & road_name::kClassMask;
  fn(kRouteEventObject, &entry, static_cast<intptr_t>(entry.flags), 0);
  return 0;
}

TmqMarkerServices tmq_hc_rp_DefaultMarkerServices() {
  TmqMarkerServices m;
  m.pointToScreen = default_point_to_screen;
  m.noticePoint = default_notice_point;
  m.restrictionItem = no_restriction_item;
  m.routeLinkPoint = route_link_point;
  return m;
}

void tmq_hc_rp_SetMarkerServices(const TmqMarkerServices* services) {
  // The table is copied, so the caller's need not outlive the call. A null member is allowed and
  // makes the drawing that needs it skip its marker.
  g_markers = services != nullptr ? *services : tmq_hc_rp_DefaultMarkerServices();
}

void tmq_hc_rp_DrawNoticeMarkers(TmqNoticeMarkerFn draw, int window, const int32_t mapRect[4],
                                 const int32_t screenRect[4], int32_t offsetX, int32_t offsetY, int32_t margin,
                                 intptr_t tag) {
  const TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr || draw == nullptr || mapRect == nullptr || screenRect == nullptr) return;
  const int32_t count = tmq_hc_rp_NoticeCountOf(*s);
  // A notice that is empty, has no point or lies outside is passed over without ending the loop,
  // so later ones still get drawn.
  for (int32_t i = 0; i < count && i < kNoticePairs; ++i) {
    const TmqNoticeSummary& summary = s->noticeSummary[i];
    if ((summary.noticeWord & kNoticeSourceMask) == kNoticeNone) continue;
    int32_t point[2] = {}, screen[2] = {};
    if (g_markers.noticePoint == nullptr || g_markers.noticePoint(summary, s->noticeRecord[i], point) != 0) continue;
    if (!marker_point(window, mapRect, screenRect, offsetX, offsetY, margin, point, screen)) continue;
    // The draw function receives the map point, not the screen point, and pointers into the
    // module's record rather than copies.
    draw(&summary, s->noticeRecord[i], point, tag);
  }
}

void tmq_hc_rp_DrawRestrictionMarker(TmqRestrictionMarkerFn draw, int window, const int32_t mapRect[4],
                                     const int32_t screenRect[4], int32_t offsetX, int32_t offsetY, int32_t margin,
                                     intptr_t tag) {
  const TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr || draw == nullptr || mapRect == nullptr || screenRect == nullptr) return;
  const int32_t index = rd_i32(s->guide.restriction + kRestrictionIndexAt);
  // A negative index means there is no restriction item to mark.
  if (index < 0 || g_markers.restrictionItem == nullptr) return;
  uint8_t item[kRestrictionItemBytes] = {};
  int32_t segment = 0, link = 0;
  if (g_markers.restrictionItem(index, item, &segment, &link) != 0) return;
  // Steps back one link, so link 7 is marked at the node of link 6; link 0 has no predecessor and
  // stays.
  if (link > 0) --link;
  int32_t point[2] = {}, screen[2] = {};
  if (g_markers.routeLinkPoint == nullptr || g_markers.routeLinkPoint(segment, link, point) != 0) return;
  if (!marker_point(window, mapRect, screenRect, offsetX, offsetY, margin, point, screen)) return;
  draw(item, point, tag);
}
