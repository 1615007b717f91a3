/*
 * Keeps the index lists of a layer's batches packed end to end in memory that fills downward:
 * batch 0 lies highest, each later batch begins where the one before it ends, and the ground list
 * lies below the last. A search that gives -1 is the cue to add a batch, and a reservation then
 * opens room in it by shifting its borders and the lists below. List pointers copied before a
 * reservation are stale after it. The line-end set is separate, a hash table in the caller's
 * memory that the first mark clears.
 */
#include "tile/ogl/scene/layer_batches.h"

#include <cstring>

namespace {

bool Matches(const TmqGlLayerBatch& b, const void* style, int8_t level, uint32_t kind) {
  // The stored kind has 8 bits, so the wanted one is cut alike: 0x104 matches a stored 0x04.
  // Styles are compared by address, not by content.
  return b.style == style && b.level == level && b.kind == static_cast<uint8_t>(kind);
}

// Moves n indices starting at from down by by entries.
void MoveDown(uint32_t* from, int32_t n, int32_t by) {
  // The two ranges overlap whenever n exceeds by, which memmove allows and memcpy does not.
  if (n > 0) std::memmove(from - by, from, sizeof(uint32_t) * static_cast<size_t>(n));
}

// Jenkins' lookup2 hash of length bytes with an initial value.
void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b, a -= c, a ^= (c >> 13);
  b -= c, b -= a, b ^= (a << 8);
  c -= a, c -= b, c ^= (b >> 13);
  a -= b, a -= c, a ^= (c >> 12);
  b -= c, b -= a, b ^= (a << 16);
  c -= a, c -= b, c ^= (b >> 5);
  a -= b, a -= c, a ^= (c >> 3);
  b -= c, b -= a, b ^= (a << 10);
  c -= a, c -= b, c ^= (b >> 15);
}

uint32_t Lookup2(const uint8_t* k, uint32_t length, uint32_t initval) {
  uint32_t a = 0x9e3779b9u, b = 0x9e3779b9u, c = initval;
  uint32_t len = length;
  while (len >= 12) {
    a += k[0] + (static_cast<uint32_t>(k[1]) << 8) + (static_cast<uint32_t>(k[2]) << 16) +
         (static_cast<uint32_t>(k[3]) << 24);
    b += k[4] + (static_cast<uint32_t>(k[5]) << 8) + (static_cast<uint32_t>(k[6]) << 16) +
         (static_cast<uint32_t>(k[7]) << 24);
    c += k[8] + (static_cast<uint32_t>(k[9]) << 8) + (static_cast<uint32_t>(k[10]) << 16) +
         (static_cast<uint32_t>(k[11]) << 24);
    Mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // The length goes into the low byte of c, which is why the tail bytes 8 to 10 start at bit 8.
  // For a 6-byte key, a takes bytes 0 to 3, b takes bytes 4 and 5, and c is the initial value plus
  // 6.
  c += length;
  switch (len) {
    case 11:
      c += static_cast<uint32_t>(k[10]) << 24;
      [[fallthrough]];
    case 10:
      c += static_cast<uint32_t>(k[9]) << 16;
      [[fallthrough]];
    case 9:
      c += static_cast<uint32_t>(k[8]) << 8;
      [[fallthrough]];
    case 8:
      b += static_cast<uint32_t>(k[7]) << 24;
      [[fallthrough]];
    case 7:
      b += static_cast<uint32_t>(k[6]) << 16;
      [[fallthrough]];
    case 6:
      b += static_cast<uint32_t>(k[5]) << 8;
      [[fallthrough]];
    case 5:
      b += k[4];
      [[fallthrough]];
    case 4:
      a += static_cast<uint32_t>(k[3]) << 24;
      [[fallthrough]];
    case 3:
      a += static_cast<uint32_t>(k[2]) << 16;
      [[fallthrough]];
    case 2:
      a += static_cast<uint32_t>(k[1]) << 8;
      [[fallthrough]];
    case 1:
      a += k[0];
      break;
    default:
      break;
  }
  Mix(a, b, c);
  return c;
}

}  // namespace

int16_t tmq_gl_FindLayerBatch(const TmqGlLayer* layer, const void* style, int8_t level, uint32_t kind, int ordered) {
  const int n = layer->BatchCount();
  const uint32_t group = layer->Group();
  const bool plain = ordered == 0 || (kind & kGlBatchUnshared) != 0 || group == kGlGroupLive || group == kGlGroupPlus;
  for (int i = n - 1; i >= 0; --i) {
    const TmqGlLayerBatch& b = layer->batches[i];
    if (plain) {
      if (Matches(b, style, level, kind)) return static_cast<int16_t>(i);
      continue;
    }
    // Batches above the wanted level are stepped over and the first one at or below it decides.
    // With levels 0, 1, 2 in table order and 1 wanted, the last batch is passed and the middle one
    // compared; an equal batch further forward is not used.
    if (b.level <= level) return Matches(b, style, level, kind) ? static_cast<int16_t>(i) : -1;
  }
  return -1;
}

int tmq_gl_AddLayerBatch(TmqGlLayer* layer, const void* style, uint32_t featureClass, int8_t level, uint32_t kind,
                         int hasBorder) {
  const int n = layer->BatchCount();
  if (n >= layer->BatchCapacity()) return TMQ_GL_BATCHES_FULL;
  TmqGlLayerBatch& b = layer->batches[n];
  // The entry starts empty: batch storage that served an earlier build keeps
  // its old counts and textures.
  uint32_t* const start = n > 0 ? layer->batches[n - 1].borderList : b.fillList;
  // start had to be read before this reset, since for the first batch it comes from the very entry
  // being cleared.
  b = TmqGlLayerBatch{};
  b.fillList = b.borderList = start;
  b.style = style;
  b.featureClass = static_cast<uint16_t>(featureClass);
  b.level = level;
  b.kind = static_cast<uint8_t>(kind);
  b.capSplit = hasBorder != 0 ? 0 : kGlBatchNoBorder;
  layer->SetBatchCount(n + 1);
  return n;
}

void tmq_gl_ReserveBatchIndices(TmqGlLayer* layer, int batch, int32_t count, int32_t extra) {
  const int n = layer->BatchCount();
  if (batch < 0 || batch >= n) return;
  // The lowest list moves first, so that each one lands in room already vacated: ground, later
  // batches, then this batch's borders.
  if (layer->groundCount > 0) {
    MoveDown(layer->groundList, layer->groundCount, count + extra);
    layer->groundList -= count + extra;
  }
  TmqGlLayerBatch& b = layer->batches[batch];
  if (batch + 1 < n) {
    // The later batches lie below this one, the last lowest: one block.
    uint32_t* low = layer->batches[n - 1].borderList;
    MoveDown(low, static_cast<int32_t>(b.borderList - low), count);
    for (int i = batch + 1; i < n; ++i) {
      layer->batches[i].borderList -= count;
      layer->batches[i].fillList -= count;
    }
  }
  b.fillList -= count;
  // With fill at entry 1000, 4 border entries at 996 and a count of 6, the borders move to 990 and
  // fill starts at 994, which leaves 994 to 999 to be written.
  if (b.borderCount > 0) {
    MoveDown(b.borderList, b.borderCount, count);
    b.borderList -= count;
  } else {
    b.borderList = b.fillList;
  }
}

int tmq_gl_MarkLineEnd(const void* point, int32_t styleIndex, TmqGlLineEnd* table, int32_t* count, int32_t capacity) {
  // A full set answers 1 for a repeated end too. The capacity test also keeps the remainder below
  // from dividing by zero.
  if (*count >= capacity || capacity <= 0) return 1;
  if (*count == 0) std::memset(table, 0, sizeof(TmqGlLineEnd) * static_cast<size_t>(capacity));
  int32_t key = 0;
  std::memcpy(&key, point, sizeof(key));
  const int16_t style = static_cast<int16_t>(styleIndex);
  uint8_t bytes[6];
  std::memcpy(bytes, &key, sizeof(key));
  std::memcpy(bytes + 4, &style, sizeof(style));
  for (uint32_t probe = 0;; ++probe) {
    // A collision rehashes with the next probe number as initial value. The loop ends only at a
    // match or a free slot, so it relies on the count test above.
    TmqGlLineEnd& e = table[Lookup2(bytes, sizeof(bytes), probe) % static_cast<uint32_t>(capacity)];
    if (e.used == 0) {
      e.key = key;
      e.style = style;
      e.used = 1;
      ++*count;
      return 1;
    }
    if (e.key == key && e.style == style) return 0;
  }
}
