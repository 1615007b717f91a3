// Guidance as the road network's road-ahead data reads it: the next guidance
// object in range, its link and position, the entries of the route ring from
// the link the vehicle is on, and the matched vehicle position. The record is
// installed with the map module's joins in the running engine.
#include <cstdint>

#include "dal/road_network.h"
#include "guide/guide_module.h"
#include "guide/guide_objects.h"
#include "guide/guide_work.h"
#include "guide/object_queries.h"
#include "guide/route_ring.h"
#include "rp/record.h"
#include "tile/module/map_module.h"

namespace {

TmqGuideEngine* Engine() {
  TmqGuideEngine* e = tmq_gd_ModuleEngine();
  return e != nullptr && e->work != nullptr && e->route != nullptr && e->route->valid != 0 ? e : nullptr;
}

// 4 a junction view in its first state, 1 or 2 another object in its range.
int NextInRange(void*) {
  TmqGuideEngine* e = Engine();
  const int r = e != nullptr ? tmq_gd_NextObjectInRange(e) : 0;
  if (r == 4) return kTmqGuideJunction;
  return r == 1 || r == 2 ? kTmqGuideObjectAhead : 0;
}

int NextObject(void*, TmqDalGuideObject* out) {
  TmqGuideEngine* e = Engine();
  TmqGuideObject* object = nullptr;
  TmqEntryLink link{};
  if (e == nullptr || out == nullptr || tmq_gd_GetActiveObject(e, &object) != 0 || object == nullptr ||
      tmq_gd_GetNextObjectLink(e, &link) != 0)
    return -1;
  TmqRouteRing* ring = &e->work->ring;
  const int32_t at = tmq_gd_RingFind(ring, 0, static_cast<int32_t>(link.cellId), static_cast<int32_t>(link.linkId), -1);
  const TmqRouteRingEntry* entry = at >= 0 ? tmq_gd_RingAt(ring, static_cast<int16_t>(at)) : nullptr;
  *out = TmqDalGuideObject{};
  out->cell_id = static_cast<int32_t>(link.cellId);
  out->link = static_cast<int16_t>(link.linkId);
  out->against = static_cast<int16_t>(entry != nullptr ? ring_entry::against(*entry) : 0);
  out->x = link.x;
  out->y = link.y;
  out->distance = object->common.distanceAhead;
  out->entry_ring = object->fromRing;
  out->exit_ring = object->toRing;
  return 0;
}

int32_t RingCount(void*) {
  TmqGuideEngine* e = Engine();
  return e != nullptr ? e->work->ring.count : 0;
}

int RingEntry(void*, int32_t index, TmqDalRingEntry* out) {
  TmqGuideEngine* e = Engine();
  if (e == nullptr || out == nullptr || index < 0 || index >= e->work->ring.count) return -1;
  const TmqRouteRingEntry* r = tmq_gd_RingAt(&e->work->ring, static_cast<int16_t>(index));
  if (r == nullptr) return -1;
  *out = TmqDalRingEntry{};
  out->cell_id = ring_entry::cell(*r);
  out->link = static_cast<int16_t>(ring_entry::link(*r));
  out->against = static_cast<uint8_t>(ring_entry::against(*r));
  out->attribute = static_cast<uint8_t>(ring_entry::road_class(*r));
  out->class_value = static_cast<uint8_t>(ring_entry::kind(*r));
  out->length_word = r->w[3];    // bits 1-17 the full length, 18-20 the road class
  out->distance_word = r->w[2];  // bits 0-3 the kind, 6-21 the metres still ahead
  return 0;
}

// The vehicle where the map shows it (positioning's matched point).
int VehiclePosition(void*, TmqMapPoint* out) {
  const TmqHcMapState* s = tmq_hc_map_GetState();
  if (Engine() == nullptr || s == nullptr || (s->position.x == 0 && s->position.y == 0)) return -1;
  *out = TmqMapPoint{s->position.x, s->position.y};
  return 0;
}

const TmqDalGuideService kService{nullptr, NextInRange, NextObject, RingCount, RingEntry, VehiclePosition};

}  // namespace

void tmq_hc_map_JoinRoadAheadGuidance(bool on) { tmq_dal_set_guide_service(on ? &kService : nullptr); }
