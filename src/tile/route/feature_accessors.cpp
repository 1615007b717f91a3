// Accessors of the record under a cell's record cursor: its name, its
// attribute text and the road number held there. Offsets taken from map data
// are used only inside the cell's text pool. And the checks that choose the
// classic or the newer block sub-kind of kind-7 map data.
#include "tile/route/feature_accessors.h"

#include <algorithm>
#include <initializer_list>

#include "dal/data_path.h"
#include "tile/draw/feature_records.h"

namespace {

constexpr int16_t kRoadKind = 5;
constexpr int16_t kNetworkKind = 17;
constexpr int kNetworkNameOffset = 20;  // signed 32-bit (kind 17)
constexpr int kNetworkAttrOffset = 24;  // signed 32-bit (kind 17), -1 none
constexpr uint16_t kNoText16 = 0xFFFF;
constexpr int32_t kNoRouteNo = 205;
constexpr int32_t kNoRoom = 210;
constexpr char kRouteNoKey[] = "RouteNo=";

// The text at a byte offset of the text pool, or null outside it (or for a
// negative offset).
const char16_t* PoolText(const TmqDalCell* cell, int64_t offset) {
  if (cell == nullptr || cell->text == nullptr || offset < 0) return nullptr;
  const ByteSpan pool = tmq_tile_CellBlockOf(cell, cell->text);
  if (pool.size == 0 || offset >= static_cast<int64_t>(pool.size)) return nullptr;
  return reinterpret_cast<const char16_t*>(pool.data + offset);
}

// The current record when the group's record index lies in its bounds.
ByteSpan CurrentRecord(const TmqDalCell* cell) {
  if (cell == nullptr || cell->data == nullptr || cell->group.index < 0 || cell->group.index > cell->group.count)
    return ByteSpan();
  return tmq_tile_CurrentRecord(cell);
}

// Unit i of a text, which map data may place at an odd address.
char16_t Unit(const char16_t* text, int64_t i) {
  return static_cast<char16_t>(rd_u16(reinterpret_cast<const uint8_t*>(text) + 2 * i));
}

// Units of the zero-terminated text, at most what its pool holds.
int64_t PoolUnits(const TmqDalCell* cell, const char16_t* text) {
  const ByteSpan pool = tmq_tile_CellBlockOf(cell, reinterpret_cast<const uint8_t*>(text));
  const int64_t room = static_cast<int64_t>(pool.size / 2);
  int64_t n = 0;
  while (n < room && Unit(text, n) != 0) ++n;
  return n;
}

}  // namespace

const char16_t* tmq_tile_GetFeatureName(const TmqDalCell* cell) {
  const ByteSpan rec = tmq_tile_CurrentRecord(cell);
  if (cell == nullptr) return nullptr;
  if (cell->group.type == kRoadKind && rec.has(road_record::kNameOffset, 2)) {
    const uint16_t at = rec.u16(road_record::kNameOffset);
    return at == kNoText16 ? nullptr : PoolText(cell, at);
  }
  if (cell->group.type == kNetworkKind && rec.has(kNetworkNameOffset, 4))
    return PoolText(cell, rec.i32(kNetworkNameOffset));
  return nullptr;
}

int tmq_tile_CopyFeatureName(const TmqDalCell* cell, char16_t* out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  const char16_t* text = tmq_tile_GetFeatureName(cell);
  if (text == nullptr) return 0;
  const int64_t units = std::min<int64_t>(PoolUnits(cell, text), capacity - 1);
  for (int64_t i = 0; i < units; ++i) out[i] = Unit(text, i);
  out[units] = 0;
  return static_cast<int>(units);
}

const char16_t* tmq_tile_GetFeatureAttrText(const TmqDalCell* cell) {
  const ByteSpan rec = CurrentRecord(cell);
  if (rec.size == 0) return nullptr;
  if (cell->group.type == kRoadKind && rec.has(road_record::kAttrOffset, 2)) {
    const int16_t at = rec.i16(road_record::kAttrOffset);
    return at == -1 ? nullptr : PoolText(cell, at);
  }
  if (cell->group.type == kNetworkKind && rec.has(kNetworkAttrOffset, 4)) {
    const int32_t at = rec.i32(kNetworkAttrOffset);
    return at == -1 ? nullptr : PoolText(cell, at);
  }
  return nullptr;
}

int32_t tmq_tile_GetFeatureRouteNo(const TmqDalCell* cell, char16_t* buffer, int32_t* size) {
  if (size == nullptr) return kNoRoom;
  const int32_t bytes = *size;
  *size = 0;
  if (bytes <= 0 || buffer == nullptr) return kNoRoom;
  for (int32_t i = 0; i < bytes / 2; ++i) buffer[i] = 0;
  const char16_t* text = tmq_tile_GetFeatureAttrText(cell);
  if (text == nullptr) return kNoRouteNo;
  const int64_t units = PoolUnits(cell, text);
  constexpr int64_t keyUnits = sizeof(kRouteNoKey) - 1;
  int64_t after = -1;
  for (int64_t i = 0; i + keyUnits <= units && after < 0; ++i) {
    int64_t k = 0;
    while (k < keyUnits && Unit(text, i + k) == static_cast<char16_t>(kRouteNoKey[k])) ++k;
    if (k == keyUnits) after = i + keyUnits;
  }
  if (after < 0) return kNoRouteNo;
  int64_t open = -1, close = -1;
  for (int64_t i = after; i < units && (open < 0 || close < 0); ++i) {
    if (Unit(text, i) == u'[' && open < 0) open = i + 1;
    if (Unit(text, i) == u']' && close < 0) close = i;
  }
  if (open < 0 || close < 0) return kNoRouteNo;
  const int64_t length = 2 * (close - open);
  if (length <= 0) return kNoRouteNo;
  const int64_t copy = length < bytes ? length : bytes - 2;
  for (int64_t i = 0; i < copy / 2; ++i) buffer[i] = Unit(text, open + i);
  *size = static_cast<int32_t>(copy);
  return 0;
}

namespace {

constexpr int kAvailableRoadNames = 210;  // any of the flags 0-2
constexpr int kAvailableAreas = 4;
constexpr int kAvailableLayers = 3;
constexpr uint8_t kKindPointBlocks = 23, kKindAreaBlocks = 22, kKindAreaBlocksToo = 41, kKindLayerBlocks = 24;
constexpr uint8_t kMainTableFirst = 3, kMainTableLast = 5;

uint8_t g_kindOverrides[3] = {};

bool TableOpen(const TmqDalWork* w, uint8_t first, uint8_t last) {
  for (int i = 0; i < w->object_count && i < kTmqDalMaxFileObjects; ++i) {
    const TmqDalFileObject& o = w->objects[i];
    if (o.handle != nullptr && o.kind >= first && o.kind <= last) return true;
  }
  return false;
}

// The newer sub-kind unless overridden, when the data are flagged available and
// their own table is open or the main map table is not; else the classic one.
int32_t SubKind(int override, int availability, std::initializer_list<uint8_t> kinds, int32_t newer, int32_t classic) {
  if (g_kindOverrides[override] != 0) return classic;
  const TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return newer;  // no data set: every flag set, no table open
  if (tmq_dal_is_data_available(availability) == 0) return classic;
  bool own = false;
  for (uint8_t k : kinds) own = own || TableOpen(w, k, k);
  return own || !TableOpen(w, kMainTableFirst, kMainTableLast) ? newer : classic;
}

}  // namespace

void tmq_tile_SetMapDataOverrides(const uint8_t overrides[3]) {
  for (int i = 0; i < 3; ++i) g_kindOverrides[i] = overrides != nullptr ? overrides[i] : 0;
}

int32_t tmq_tile_MapDataReady() { return SubKind(0, kAvailableRoadNames, {kKindPointBlocks}, 22, 1); }
int32_t tmq_tile_MapDataReady4() { return SubKind(1, kAvailableAreas, {kKindAreaBlocks, kKindAreaBlocksToo}, 21, 0); }
int32_t tmq_tile_MapDataReady3() { return SubKind(2, kAvailableLayers, {kKindLayerBlocks}, 23, 2); }
