// Lane records of junctions on the route.
#include "guide/lane_info.h"

#include <cstring>

#include "dal/road_network.h"
#include "guide/link_info.h"
#include "guide/route_ring.h"
#include "util/byte_io.h"

namespace {

// Lengths are added only after a link has failed to match, so the link that crosses this limit is
// still tested itself.
constexpr int32_t kLaneWalkMetres = 1000;
constexpr int kConnectorKind = 4, kWalkwayKind = 15;
constexpr size_t kConnectionSize = 8;
// Bit 7 cannot collide with an arrow code: tmq_gd_LaneArrowCode returns at most 32, which fits in
// the low six bits.
constexpr uint8_t kOntoRoute = 0x80;

// Map arrow bits (through, left, right, slight left, slight right, sharp
// left, sharp right, reverse) as guidance lane bytes.
constexpr uint8_t kThrough = 0x01, kLeft = 0x02, kRight = 0x04, kSlightLeft = 0x08, kSlightRight = 0x10,
                  kSharpLeft = 0x20, kSharpRight = 0x40, kReverse = 0x80;

// The key of a ring entry's link as lane connections name it.
uint32_t link_key(const TmqRouteRingEntry& e) {
  // Cell 0x12345 with link 7 gives 0x23450007. Bits above the low 16 of either number are dropped
  // before the comparison.
  return (static_cast<uint32_t>(ring_entry::cell(e)) & 0xFFFFu) << 16 |
         (static_cast<uint32_t>(ring_entry::link(e)) & 0xFFFFu);
}

}  // namespace

// Sharp arrows fold into the plain left or right bit, so through plus sharp left (0x21) becomes 3.
uint8_t tmq_gd_LaneArrowCode(uint8_t a) {
  uint8_t code = 0;
  if (a & kThrough) code |= 1;
  if (a & (kLeft | kSharpLeft)) code |= 2;
  if (a & (kRight | kSharpRight)) code |= 4;
  if (a & kSlightLeft) code |= 8;
  if (a & kSlightRight) code |= 16;
  // A reverse arrow counts only on a lane with no other arrow: 0x80 gives 32, but 0x82 gives 2.
  if (code == 0 && (a & kReverse)) code = 32;
  return code;
}

void tmq_gd_DirectionFromLanes(TmqGuideObject* o) {
  // A direction that is already set is kept.
  if (o == nullptr || o->common.type != 0 || o->common.direction != 0) return;
  const TmqGuideLanes& l = o->common.lanes;
  for (int i = 0; i < l.count && i < 16; ++i) {
    if (!(l.lanes[i] & kOntoRoute)) continue;
    const uint8_t code = l.lanes[i] & 0x3F;
    // The code must match exactly. A lane that also allows through (9 or 17) leaves the direction
    // at 0.
    if (code == 8) o->common.direction = 6;
    if (code == 16) o->common.direction = 1;
    // The first marked lane decides, even when it sets nothing.
    return;
  }
}

int tmq_gd_MarkLanesByKey(const uint8_t* data, size_t size, int32_t laneCount, uint32_t key, uint8_t* lanes,
                          uint8_t* codeOut) {
  const ByteSpan d(data, size);
  const uint32_t word = d.u32(0);
  // The header word holds the connection count in its second byte and the offset of the first
  // connection in its upper half: 0x00100203 means two connections, at offsets 16 and 24.
  const uint32_t count = (word >> 8) & 0xFF, first = word >> 16;
  if (laneCount > 16) laneCount = 16;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t at = static_cast<int64_t>(first) + static_cast<int64_t>(i) * kConnectionSize;
    // A connection that runs past the data ends the scan, but lanes marked before it still count
    // as found.
    if (!d.has(at, kConnectionSize)) break;
    if (d.u32(at + 4) != key) continue;
    // A connection holds its zero-based lane in byte 0, its code in byte 1 and its key in bytes 4
    // to 7.
    const uint8_t lane = d.u8(at);
    if (lane >= laneCount) continue;
    if (lanes != nullptr) lanes[lane] |= kOntoRoute;
    // When several connections match, the code of the last one stays.
    if (codeOut != nullptr) *codeOut = d.u8(at + 1);
    found = true;
  }
  return found ? 0 : -1;
}

int tmq_gd_MarkLanesToLink(const TmqLaneInfo* map, const TmqRouteRingEntry* entry, uint8_t* lanes,
                           uint8_t* codeOut) {
  if (map == nullptr || entry == nullptr || ring_entry::kind(*entry) == kConnectorKind) return -1;
  TmqGuideLinkInfo info;
  // The link info serves only as a test that the link can be read; the key comes from the entry
  // itself.
  if (tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(*entry)), ring_entry::link(*entry), &info) != 0)
    return -1;
  return tmq_gd_MarkLanesByKey(map->data, sizeof map->data, map->lane_count, link_key(*entry), lanes, codeOut);
}

int tmq_gd_GetLaneInfo(TmqGuideEngine* engine, TmqRouteRingEntry* entry, TmqGuideLanes* out,
                       TmqRouteRingEntry** entryOut) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  if (entryOut != nullptr) *entryOut = nullptr;
  if (engine == nullptr || engine->work == nullptr || entry == nullptr || out == nullptr) return -1;
  TmqRouteRing& ring = engine->work->ring;
  TmqRouteRingEntry* a = entry;
  // Steps back to the entry whose lanes describe the arrival, passing over walkways and entries
  // with a nonzero field at bit 30 of w[2].
  while (a != nullptr && (ring_entry::bits(a->w[2], 30, 2) != 0 || ring_entry::kind(*a) == kWalkwayKind))
    a = tmq_gd_RingPrev(&ring, a);
  if (a == nullptr) return -1;
  TmqGuideLinkInfo info;
  if (tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(*a)), ring_entry::link(*a), &info) != 0) return -1;
  TmqLaneInfo map;
  // A link driven against its direction reaches the junction at its start node.
  const int node = ring_entry::against(*a) ? info.startNode : info.endNode;
  if (tmq_dal_get_lane_info(ring_entry::cell(*a), ring_entry::link(*a), node, &map) != 0 || map.lane_count <= 0)
    return -1;
  const int32_t n = map.lane_count > 16 ? 16 : map.lane_count;
  out->count = static_cast<int8_t>(n);
  out->info[0] = map.value17, out->info[1] = map.value18, out->info[2] = map.value19, out->info[3] = map.value24;
  for (int32_t i = 0; i < n; ++i) out->lanes[i] = tmq_gd_LaneArrowCode(map.arrows[i]);
  int32_t walked = 0;
  // The search starts after `entry`, not after `a`, so the entries stepped over above are not
  // tried as targets.
  for (TmqRouteRingEntry* f = tmq_gd_RingNext(&ring, entry); f != nullptr; f = tmq_gd_RingNext(&ring, f)) {
    uint8_t marked[16];
    // Marking works on a copy, so a failed attempt leaves the unmarked lanes in `out`.
    std::memcpy(marked, out->lanes, sizeof marked);
    uint8_t code = 0;
    if (tmq_gd_MarkLanesToLink(&map, f, marked, &code) == 0) {
      std::memcpy(out->lanes, marked, sizeof marked);
      out->code = code;
      if (entryOut != nullptr) *entryOut = f;
      return 0;
    }
    walked += ring_entry::length(*f);
    if (walked > kLaneWalkMetres) return -1;
  }
  return -1;
}

int tmq_gd_FindLaneInfo(TmqGuideEngine* engine, TmqRouteRingEntry* from, TmqRouteRingEntry* to, TmqGuideLanes* out,
                        TmqRouteRingEntry** entryOut) {
  if (engine == nullptr || engine->work == nullptr || from == nullptr || to == nullptr || out == nullptr) return -1;
  TmqRouteRing& ring = engine->work->ring;
  for (TmqRouteRingEntry* e = from; e != nullptr && e != to; e = tmq_gd_RingNext(&ring, e))
    if (tmq_gd_GetLaneInfo(engine, e, out, entryOut) == 0) return 0;
  // A failed tmq_gd_GetLaneInfo can leave unmarked lanes behind, so they are cleared before
  // reporting that nothing was found.
  std::memset(out, 0, sizeof *out);
  return -1;
}
