// Road-name entries of the guidance state.
#include "rp/follow/road_names.h"

#include <algorithm>
#include <cstring>

#include "core/module_hooks.h"
#include "guide/guide_module.h"
#include "guide/guide_work.h"
#include "guide/object_queries.h"
#include "guide/road_names_ahead.h"
#include "rp/module/route_link_list.h"
#include "rp/module/waypoint_marks.h"
#include "tile/module.h"
#include "voice/object_phrases.h"

namespace {

using guide_object::sub_kind;

constexpr int32_t kPointDestination = 2;
constexpr int32_t kPointWaypoint = 8;
constexpr int32_t kSignTextUnits = 64;

// Writes at most units - 1 characters and then the terminator, so units must be at least 1; a null
// source gives an empty string.
void copy_text(char16_t* dst, const char16_t* src, int32_t units) {
  int32_t i = 0;
  if (src != nullptr)
    for (; i < units - 1 && src[i] != 0; ++i) dst[i] = src[i];
  dst[i] = 0;
}

// Clears the class field before inserting the new value, so the other flag bits survive and
// shifted bits outside the mask are dropped.
uint32_t with_class(uint32_t flags, uint8_t classByte) {
  return (flags & ~road_name::kClassMask) |
         ((static_cast<uint32_t>(classByte) << road_name::kClassShift) & road_name::kClassMask);
}
uint32_t with_kind(uint32_t flags, uint32_t kind) {
  return (flags & ~road_name::kKindMask) | (kind & road_name::kKindMask);
}

// Types 10 and 6 count whatever their sub-kind, type 5 only with sub-kind 0. The answer picks the
// branch in tmq_hc_rp_FillRoadNames.
bool is_place(const TmqGuideCommon& c) { return c.type == 10 || c.type == 6 || (c.type == 5 && sub_kind(c) == 0); }

// The order of the tests matters little except for the last one: a type 10 object with a sub-kind
// other than 3, 4 or 5 falls through to 0.
uint32_t place_subtype(const TmqGuideCommon& c) {
  const int sk = sub_kind(c);
  if (c.type == 6) return 1;
  if (c.type == 10 && sk == 3) return 2;
  if (c.type == 5 || (c.type == 10 && sk == 5)) return 3;
  if (c.type == 10 && sk == 4) return 4;
  return 0;
}

uint32_t road_kind(const TmqGuideCommon& c) {
  return c.type == 8 && sub_kind(c) == 7 ? road_name::kKindType8Sub7 : road_name::kKindRoad;
}

// A route point: a waypoint names the waypoint that ends leg (sub-kind - 1).
void fill_route_point(const TmqGuideCommon& c, TmqRoadNameEntry& e) {
  const int sk = sub_kind(c);
  // Sub-kinds count waypoints from 1 while the name lookup counts from 0: sub-kind 3 asks for
  // waypoint 2, and sub-kind 0 means the destination.
  if (sk != 0) {
    e.flags = with_kind(e.flags, road_name::kKindWaypoint);
    tmq_hc_rp_GetPointName(kPointWaypoint, sk - 1, e.name, kRoadNameUnits);
  } else {
    e.flags = with_kind(e.flags, road_name::kKindDestination);
    tmq_hc_rp_GetPointName(kPointDestination, 0, e.name, kRoadNameUnits);
  }
}

// The road number of the key link after the object in `slot`.
void key_link_number(TmqGuideEngine* engine, int32_t slot, TmqRoadNameEntry& e) {
  uint32_t cell = 0;
  int32_t link = 0;
  // A negative slot or a failed search leaves e.roadNumber as the caller had it, so a caller that
  // wants it empty must clear it first.
  if (slot >= 0 && tmq_gd_FindKeyLinkAfterObject(engine, static_cast<int16_t>(slot), &cell, &link) == 0)
    tmq_hc_rp_GetLinkRoadNumber(static_cast<int32_t>(cell), link, e.roadNumber, kRoadNumberUnits);
}

void set_active(TmqRoadNameEntry& e, const TmqGuideCommon& c) {
  e.flags = (c.maneuver & 1) != 0 ? (e.flags | road_name::kActive) : (e.flags & ~road_name::kActive);
}

}  // namespace

int32_t tmq_hc_rp_FillRoadNames(TmqGuideEngine* engine, const TmqFollowObjectHead& h, TmqGuideState* g,
                                int32_t ringRef) {
  // The count is also the index of the free entry. It is raised only at the end, so an early -1
  // leaves the list as the reader sees it unchanged.
  const uint32_t n = tmq_hc_rp_RoadNameCount(*g);
  if (n >= kRoadNameEntries) return -1;
  const TmqGuideCommon& c = h.common;
  TmqRoadNameEntry& e = g->roadNames[n];
  if (is_place(c)) {
    // A negative distance is not stored; the entry then keeps the distance it already held.
    if (c.distanceAhead >= 0) e.distance = c.distanceAhead;
    e.x = c.x;
    e.y = c.y;
    // The flags are rebuilt from 0 here, so set_active has to come after this assignment or its
    // bit would be lost.
    e.flags = with_class(0, h.classByte) | (place_subtype(c) << road_name::kSubtypeShift);
    set_active(e, c);
    TmqRoadNameParts parts{};
    tmq_voice_SplitRoadName(c.signText, &parts);
    // The parts are tried in a fixed order: the main name, then the aliases, then the tail. Only
    // the latter two mark the entry as split.
    if (parts.flags & 1) {
      copy_text(e.name, parts.main, kRoadNameUnits);
    } else if (parts.flags & 2) {
      copy_text(e.name, parts.aliases[0], kRoadNameUnits);
      // The first alias goes to name and the last of at most five to name2: with 3 aliases name2
      // gets aliases[2], with 7 it gets aliases[4], with 1 it is not written.
      const int16_t count = std::min<int16_t>(parts.aliasCount, 5);
      if (count > 1) copy_text(e.name2, parts.aliases[count - 1], kRoadNameUnits);
      e.flags |= road_name::kSplit;
    } else if (parts.flags & 4) {
      copy_text(e.name, parts.tail, kRoadNameUnits);
      e.flags |= road_name::kSplit;
    }
  } else {
    if (ringRef == -1) return -1;
    e.flags = with_class(with_kind(0, road_kind(c)), h.classByte);
    e.x = c.x;
    e.y = c.y;
    set_active(e, c);
    if (c.type == 7) {
      fill_route_point(c, e);
    } else {
      key_link_number(engine, ringRef, e);
      copy_text(e.name, c.roadName, kRoadNameUnits);
    }
    if (c.distanceAhead >= 0) e.distance = c.distanceAhead;
  }
  tmq_hc_rp_SetRoadNameCount(*g, n + 1);
  return 0;
}

void tmq_hc_rp_ParenthesisedPart(const char16_t* sign, char16_t* out, int32_t capacity) {
  int32_t o = 0;
  if (capacity <= 0) return;
  // Half-width and full-width parentheses are treated alike, here and in the loop below. For
  // "A(B(C),D)E" the result is "B(C);D".
  const char16_t* p = sign;
  while (p != nullptr && *p != 0 && *p != u'(' && *p != u'（') ++p;
  if (p != nullptr && *p != 0) {
    int depth = 0;
    for (++p; *p != 0; ++p) {
      const char16_t ch = *p;
      if (ch == u'(' || ch == u'（') ++depth;
      if (ch == u')' || ch == u'）') {
        // Only a closing sign at depth 0 ends the text; a nested one is copied like other
        // characters. Without a closing sign the copy runs to the end of the string.
        if (depth == 0) break;
        --depth;
      }
      // One unit stays reserved for the terminator. Once the output is full the scan goes on
      // without writing.
      if (o < capacity - 1) out[o++] = (ch == u',' || ch == u'，') ? u';' : ch;
    }
  }
  out[o] = 0;
}

int32_t tmq_hc_rp_FillNextRoadNumber(TmqGuideEngine* engine, const TmqFollowObjectHead& h, TmqGuideObject* active,
                                     uint32_t previousViewMode, int32_t index, int32_t previousDistance,
                                     int32_t previousShown, TmqGuideState* g) {
  const TmqGuideCommon& c = h.common;
  TmqRoadNameEntry& e = g->roadNames[0];
  tmq_hc_rp_SetRoadNameCount(*g, 1);
  // The kind bits are kept here and replaced in the branches below; a type 11 object with a
  // sub-kind outside 0 to 2 therefore keeps the kind the entry already had.
  e.flags = with_class(e.flags & ~(road_name::kSubtypeMask | road_name::kSplit), h.classByte);
  e.x = c.x;
  e.y = c.y;
  set_active(e, c);
  const uint32_t mode = tmq_hc_rp_ViewMode(*g);
  if (c.type == 7) {
    fill_route_point(c, e);
  } else if (c.type == 11) {
    const int sk = sub_kind(c);
    if (sk >= 0 && sk <= 2) {
      e.flags = with_kind(e.flags, road_name::kKindPlace0 + static_cast<uint32_t>(sk));
      key_link_number(engine, index, e);
      copy_text(e.name, c.roadName, kRoadNameUnits);
    }
  } else if (mode == 13 || mode == 14 || mode == 15) {
    e.flags = with_kind(e.flags, road_name::kKindRoad) | road_name::kSplit;
    copy_text(e.name, c.signText, kRoadNameUnits);
  } else {
    e.flags = with_kind(e.flags, road_kind(c));
    const bool view = mode == 3 || mode == 4 || (mode >= 5 && mode <= 10);
    bool signed_name = false;
    // The sign of the active object is consulted only in view modes 3 to 10, and then only when no
    // view was up before or the route view flag is set.
    if (view && (previousViewMode == 0 || tmq_hc_map_GetRouteViewFlag() != 0)) {
      if (active == nullptr)
        if (const int r = tmq_gd_GetActiveObject(engine, &active); r != 0) return r;
      // The sign text of the active object, at most 64 bytes.
      copy_text(e.name2, active->common.signText, std::min(kRoadNameUnits, kSignTextUnits / 2));
      if (e.name2[0] != 0) {
        // name2 serves as a scratch buffer for the whole sign and is emptied afterwards. A sign
        // without parentheses gives an empty name, and the road name is then not used in its
        // place.
        tmq_hc_rp_ParenthesisedPart(e.name2, e.name, kRoadNameUnits);
        e.name2[0] = 0;
        e.flags |= road_name::kSplit;
        signed_name = true;
      }
    }
    if (!signed_name) {
      key_link_number(engine, index, e);
      copy_text(e.name, c.roadName, kRoadNameUnits);
    }
  }
  // A distance larger than the remembered one restarts the view's starting distance, otherwise the
  // old start is carried on. With 300 remembered and 500 shown, 250 ahead keeps 500, while 800
  // ahead stores 800.
  if (mode != 0) e.viewStartDistance = c.distanceAhead > previousDistance ? c.distanceAhead : previousShown;
  if (c.distanceAhead >= 0) e.distance = c.distanceAhead;
  return 0;
}

int tmq_hc_rp_MergeRoadNumber(uint32_t cell, int32_t link, char16_t* name, int32_t nameBytes) {
  if (name == nullptr || nameBytes < 2) return 1;
  char16_t number[kRoadNumberUnits] = {};
  if (tmq_hc_rp_GetLinkRoadNumber(static_cast<int32_t>(cell), link, number, kRoadNumberUnits) <= 0 || number[0] == 0)
    return 1;
  void (*merge)(char16_t*, int, const char16_t*, const char16_t*) = tmq_hc_Hooks()->poiMergeNames;
  if (merge == nullptr) return 1;
  char16_t saved[kRoadNameUnits];
  // The hook writes into name while reading the old text, so it is given a copy as its source.
  // Sizes arrive in bytes and are halved to units: 40 bytes are 20 units.
  copy_text(saved, name, std::min(kRoadNameUnits, nameBytes / 2));
  merge(name, nameBytes / 2, saved, number);
  return 1;
}

int32_t tmq_hc_rp_GetObjectNames(char16_t* first, char16_t* second, int32_t capacity) {
  if (first == nullptr && second == nullptr) return kFollowBadArgument;
  if (capacity <= 0) return 63;
  TmqGuideCommon c{};
  if (const int r = tmq_gd_GetObjectInfo(tmq_gd_ModuleEngine(), 0, &c); r != 0) return kFollowGuideError + r;
  if (first != nullptr) copy_text(first, c.roadName, capacity);
  if (second != nullptr) copy_text(second, c.signText, capacity);
  return kFollowOk;
}

int32_t tmq_hc_rp_GetObjectCount() { return tmq_gd_GetObjectCount(tmq_gd_ModuleEngine()); }

int32_t tmq_hc_rp_GetObjectEntry(int32_t index, TmqRoadNameEntry* e) {
  if (e == nullptr) return kFollowBadArgument;
  if (index < 0) return 63;
  TmqGuideEngine* engine = tmq_gd_ModuleEngine();
  // This bound has to precede the narrowing to 16 bits and the direct access to the slots further
  // down.
  if (index >= tmq_gd_GetObjectCount(engine)) return 37;
  TmqGuideCommon c{};
  if (const int r = tmq_gd_GetObjectInfo(engine, static_cast<int16_t>(index), &c); r != 0) return kFollowGuideError + r;
  // Clearing the entry first is what leaves roadNumber empty when key_link_number finds no link.
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  e->x = c.x;
  e->y = c.y;
  e->flags = with_class(with_kind(0, road_kind(c)), static_cast<uint8_t>(engine->work->objects.slots[index].tail));
  set_active(*e, c);
  copy_text(e->name, c.roadName, kRoadNameUnits);
  copy_text(e->name2, c.signText, kRoadNameUnits);
  key_link_number(engine, index, *e);
  e->viewStartDistance = -1;
  // Unlike the two fill functions, this stores a negative distance too.
  e->distance = c.distanceAhead;
  return kFollowOk;
}

int32_t tmq_hc_rp_GetCurrentRoadName(char16_t* text, int32_t length) {
  if (text == nullptr || length <= 0) return kFollowBadArgument;
  // Emptied before guidance is looked up, so the -1 answer also leaves a terminated string.
  text[0] = 0;
  TmqGuideEngine* engine = tmq_gd_ModuleEngine();
  if (engine == nullptr || engine->work == nullptr) return -1;
  // The name whole from the route ring; past the ring's roads (the route
  // driven to its end) the current road name guidance kept.
  if (tmq_gd_GetCurrentRoadName(engine, text, length) == 0) return kFollowOk;
  constexpr int32_t kMaxUnits = 64;
  copy_text(text, engine->work->roadName,
            std::min({length, kMaxUnits, static_cast<int32_t>(std::size(engine->work->roadName))}));
  return kFollowOk;
}
