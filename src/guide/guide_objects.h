// Guidance objects: the points ahead on the route that guidance announces or
// shows (junctions, forks, fast-road entries and exits, toll points, junction
// views, lane hints, via points, the destination), the eight object slots of
// the work area, and the small tests on objects that junction analysis,
// prompt scheduling and route following share.
#pragma once

#include <cstdint>

#include "dal/road_network.h"

inline constexpr int kGuideObjectSlots = 8;
inline constexpr int kGuideAheadSlots = 3;  // slots 0-2: the objects ahead
inline constexpr int kGuideScanSlot = 3;
inline constexpr int kGuidePointSlot = 4;
inline constexpr int kGuideFarPointSlot = 5;
inline constexpr int kGuideNameChangeSlot = 6;
inline constexpr int kGuideSubEntries = 4;
inline constexpr int kGuideLinkRefs = 4;
inline constexpr uint8_t kGuideEmptyType = 12;
inline constexpr int kGuideNameBytes = 40;
inline constexpr int kGuideTextBytes = 256;

// The lane record of a junction: the lane count, the code of the lane
// connection that leads onto the route (0 none), four bytes passed on, one
// byte per lane from the left (bits 0-5 the arrows: 1 straight on, 2 left, 4
// right, 8 slight left, 16 slight right, 32 a U-turn lane alone; bit 7 the
// lane leads onto the route).
struct TmqGuideLanes {
  int8_t count;
  uint8_t code;
  uint8_t info[4];
  uint8_t lanes[16];
};

// A link of an object: cell id, link index and a 16-bit word (the direction,
// or the route-link index of a ring entry).
struct TmqGuideLinkSlot {
  uint32_t cellId;
  int16_t link;
  uint16_t word;
};

// The part every object and sub-entry opens with.
struct TmqGuideCommon {
  // Bits 0-8 sub-kind, 9-15 first code, 16-22 second code, 23-30 third
  // code, 31 the object carries link references.
  uint32_t head;
  uint8_t maneuver;   // announced and guided
  uint8_t valid;      // complete and in use
  uint8_t type;       // 12: empty slot
  uint8_t direction;  // turn class or a code of the type; 7 in an empty slot
  int32_t x, y;
  int32_t timeAhead;      // tenths of a second
  int32_t distanceAhead;  // metres
  int32_t gap;            // metres from the previous maneuver object
  char16_t roadName[kGuideNameBytes / 2];
  char16_t signText[kGuideTextBytes / 2];
  TmqGuideLanes lanes;
};

// A junction inside a junction view: the common part and a copy of the tail
// of the object it was built from.
struct TmqGuideEntry {
  TmqGuideCommon common;
  uint32_t innerLength;
  uint32_t innerTime;
  TmqGuideLinkSlot from, to, via;
  int16_t fromRing, toRing;
  int16_t segment;
  int16_t viaRing;
  uint8_t competing;
  uint8_t classCopy;
};

// One picture reference of a junction view.
struct TmqGuideViewKey {
  uint32_t picture;
  uint8_t kind, set, variant, extra;
};

struct TmqGuideObject {
  TmqGuideCommon common;
  uint32_t detail1, detail2, detail3;
  TmqGuideViewKey viewKeys[2];
  char16_t viewCode[kGuideTextBytes / 2];
  uint32_t viewWord;
  uint32_t viewKindWord;
  TmqGuideLinkSlot start;
  int16_t startRing;
  uint8_t refByte;
  int16_t refCount;
  int16_t subCount;
  TmqLinkRef refs[kGuideLinkRefs];
  TmqGuideEntry subs[kGuideSubEntries];
  uint16_t innerLength;
  uint16_t innerTime;
  TmqGuideLinkSlot from, to;
  TmqGuideLinkSlot via;
  int16_t viaRing;
  int16_t fromRing;
  int16_t toRing;
  // Bits 0-7 class copy, 8-15 segment of the from link, 16-23 of the to
  // link, 24-26 directions of the from, via and to links, 27 a branch
  // competes, 28 district crossing, 29 simple turn.
  uint32_t tail;
};

// The object area of the work area.
struct TmqGuideObjects {
  TmqGuideObject slots[kGuideObjectSlots];
  int8_t routeCount;  // objects in slots 0.. that lie on the ring
  int8_t count;       // valid objects in slots 0..: route objects, then far objects
  uint8_t fresh;
};

namespace guide_object {
inline int sub_kind(const TmqGuideCommon& c) { return static_cast<int>(c.head & 0x1FF); }
inline int first_code(const TmqGuideCommon& c) { return static_cast<int>((c.head >> 9) & 0x7F); }
inline int second_code(const TmqGuideCommon& c) { return static_cast<int>((c.head >> 16) & 0x7F); }
inline int third_code(const TmqGuideCommon& c) { return static_cast<int>((c.head >> 23) & 0xFF); }
inline bool has_refs(const TmqGuideCommon& c) { return (c.head >> 31) != 0; }
inline void set_sub_kind(TmqGuideCommon& c, int v) { c.head = (c.head & ~0x1FFu) | (static_cast<uint32_t>(v) & 0x1FF); }
inline void set_third_code(TmqGuideCommon& c, int v) {
  c.head = (c.head & ~(0xFFu << 23)) | ((static_cast<uint32_t>(v) & 0xFF) << 23);
}
// The picture kind field of a junction view (bits 8-11 of its kind word).
inline int picture_kind(const TmqGuideObject& o) { return static_cast<int>((o.viewKindWord >> 8) & 0xF); }
}  // namespace guide_object

// Empties every slot (type 12, direction 7, all else 0) and the counts.
void tmq_gd_ResetObjects(TmqGuideObjects* objects);
void tmq_gd_ClearObject(TmqGuideObject* object);

// Tests on objects.
int tmq_gd_IsType7Sub0(const TmqGuideObject* o);
int tmq_gd_IsType7WithSub(const TmqGuideObject* o);
int tmq_gd_IsType8Sub1(const TmqGuideObject* o);
int tmq_gd_IsType8Sub1Kind2(const TmqGuideObject* o);
int tmq_gd_IsType8Sub2(const TmqGuideObject* o);
int tmq_gd_IsType8Sub3(const TmqGuideObject* o);
int tmq_gd_IsType7Or8Sub027(const TmqGuideObject* o);
int tmq_gd_IsType8Sub027(const TmqGuideObject* o);
int tmq_gd_IsType8Sub5OrMarked(const TmqGuideObject* o);
int tmq_gd_IsCrossingCandidate(const TmqGuideObject* o);
// A crossing candidate whose first district within 10 map units has a code
// whose thousands are 852 or 853.
int tmq_gd_IsDistrictCrossing(const TmqGuideObject* o);
