// Where guidance stands on the route and the links around it: the current link
// (the next guidance object's link, or the junction's entry and exit links),
// the point a given distance before the object, and the links of the route
// ring within 500 metres either way of the current link or, around a
// junction, as far as their boxes overlap a rectangle.
//
// Guidance owns the route ring and its objects; it installs its service record
// at start-up, through which these operations read them. Without a record
// there is no guidance object and no ring.
#pragma once

#include <cstdint>

#include "dal/road_network/route_link_services.h"
#include "util/geo_types.h"

// One entry of the route ring: a link driven in one direction.
struct TmqDalRingEntry {
  int32_t cell_id;
  int16_t link;
  int16_t value_a;
  uint16_t flag_word;       // value B is this word shifted right by 1
  uint8_t against;          // 1 when driven against the link's direction
  uint8_t attribute;        // the network's 3-bit attribute (class-word bits 0-2)
  uint8_t class_value;      // the network's class value (kind-word bits 0-3)
  uint32_t length_word;     // bits 1-17 the link's length in metres
  uint32_t distance_word;   // bits 6-21 the metres of the link still ahead
};
inline int32_t tmq_ring_length(const TmqDalRingEntry& e) { return static_cast<int32_t>((e.length_word >> 1) & 0x1FFFF); }
inline int32_t tmq_ring_left(const TmqDalRingEntry& e) { return static_cast<int32_t>((e.distance_word >> 6) & 0xFFFF); }

// The next guidance object: its link and sense of travel, its position, the
// metres to it, and the ring indices of the links entering and leaving it.
struct TmqDalGuideObject {
  int32_t cell_id;
  int16_t link;
  int16_t against;
  int32_t x, y;
  int32_t distance;
  int32_t entry_ring, exit_ring;
};

// What the next object in range is: bit 0 an object on the route ahead, bit 2
// a junction with a view.
inline constexpr int kTmqGuideObjectAhead = 1 << 0;
inline constexpr int kTmqGuideJunction = 1 << 2;

struct TmqDalGuideService {
  void* self;
  // kTmqGuide* bits of the next object in range; 0 when none.
  int (*next_object_in_range)(void* self);
  // The next object: 0, or -1 when there is none.
  int (*next_object)(void* self, TmqDalGuideObject* out);
  // The number of ring entries and one of them (0, or -1 out of range).
  int32_t (*ring_count)(void* self);
  int (*ring_entry)(void* self, int32_t index, TmqDalRingEntry* out);
  // The vehicle position: 0, or -1 when it is not known.
  int (*vehicle_position)(void* self, TmqMapPoint* out);
};

// Installs the record (kept by address; it must outlive its installation);
// null removes it.
void tmq_dal_set_guide_service(const TmqDalGuideService* service);
const TmqDalGuideService* tmq_dal_guide_service();

// Fills the record in the object form (the next object's link, the arrival
// heading, the object and the point 100 m before it) or the junction form
// (entry and exit links). 0; -1 when no object is in range or a link or ring
// entry cannot be had (the record is then left as it was).
int tmq_dal_get_current_link(TmqCurrentLink* out);
// Sets the record's point `metres` before the object along the route ring
// (the vehicle position when the object is nearer) and its distance. 0; -1
// without an object or a shape for the point's link. Less than 1 m: nothing.
int tmq_dal_point_behind_object(TmqCurrentLink* record, int32_t metres);

// The ring's links within 500 m before and after the object-form record's
// link (its own entry first backwards), or around a junction-form record's
// entry link as long as their boxes overlap the rectangle, with the junction
// marks. The number of entries, at most the capacity.
int32_t tmq_dal_links_ahead_on_route(const TmqCurrentLink* current, TmqLinkAhead* results, int32_t capacity);
int32_t tmq_dal_links_ahead_on_road(const int32_t rect[4], const TmqCurrentLink* current, TmqLinkAhead* results,
                                    int32_t capacity);
// Either of the two by the record's form.
int32_t tmq_dal_get_links_ahead(const int32_t rect[4], const TmqCurrentLink* current, TmqLinkAhead* results,
                                int32_t capacity);
