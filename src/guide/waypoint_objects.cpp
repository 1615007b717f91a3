// The via-point and destination objects.
#include "guide/waypoint_objects.h"

#include <cstring>

#include "guide/object_scan.h"
#include "guide/route_ring.h"
#include "rp/module.h"

namespace {

constexpr uint8_t kWaypointType = 7;
constexpr uint32_t kClassCopy = 7;

// Everything between the common part and the inner length: the detail, the
// junction-view fields, the link references and the sub-entries.
void clear_detail(TmqGuideObject* o) {
  TmqGuideObject empty{};
  o->detail1 = o->detail2 = o->detail3 = 0;
  std::memcpy(o->viewKeys, empty.viewKeys, sizeof o->viewKeys);
  std::memset(o->viewCode, 0, sizeof o->viewCode);
  o->viewWord = o->viewKindWord = 0;
  o->start = {};
  o->startRing = 0;
  o->refByte = 0;
  o->refCount = o->subCount = 0;
  std::memcpy(o->refs, empty.refs, sizeof o->refs);
  std::memcpy(o->subs, empty.subs, sizeof o->subs);
}

}  // namespace

int tmq_gd_BuildWaypointObject(TmqGuideEngine* engine, TmqRouteRingEntry* entry, TmqGuideObject* o) {
  if (engine == nullptr || engine->work == nullptr || engine->route == nullptr || entry == nullptr || o == nullptr)
    return -1;
  if (!ring_entry::segment_end(*entry)) return -1;
  TmqRouteRing& ring = engine->work->ring;
  const int32_t k = ring_entry::segment(*entry);
  const int32_t segments = engine->route->head.segmentCount;
  if (k >= segments || k >= ring.segmentCount || ring.segments == nullptr) return -1;
  const bool destination = k == segments - 1;
  const int32_t at = tmq_gd_RingIndexOf(&ring, entry);
  if (at < 0) return -1;
  // A via point's object leads to the first entry of the next segment.
  const TmqRouteRingEntry* to = entry;
  if (!destination) {
    to = tmq_gd_RingNext(&ring, entry);
    if (to == nullptr) return -1;
  }

  o->common.type = kWaypointType;
  guide_object::set_sub_kind(o->common, destination ? 0 : k + 1);
  o->common.maneuver = 1;
  o->common.valid = 1;
  o->common.direction = 7;
  o->common.gap = 0;
  o->common.distanceAhead += ring_entry::length(*entry) + o->innerLength;
  o->common.timeAhead += ring_entry::time(*entry) + o->innerTime;
  o->innerLength = o->innerTime = 0;

  const TmqGuideSegment& seg = ring.segments[k];
  o->common.x = seg.endX, o->common.y = seg.endY;
  tmq_gd_SetPointName(o, k);

  o->from = o->via = tmq_gd_RingSlot(*entry);
  o->fromRing = o->viaRing = static_cast<int16_t>(at);
  clear_detail(o);
  o->to = tmq_gd_RingSlot(*to);
  o->toRing = static_cast<int16_t>(destination ? at : at + 1);
  o->tail = kClassCopy | tmq_gd_LinkTail(*entry, *to);
  return 0;
}

void tmq_gd_SetPointName(TmqGuideObject* object, int32_t segment) {
  char16_t whole[kGuideFitSourceUnits + 1] = {};
  tmq_hc_rp_GetWaypointName(segment, whole, sizeof whole);
  tmq_gd_FitRoadName(object->common.roadName, whole, kGuideNameBytes / 2);
}
