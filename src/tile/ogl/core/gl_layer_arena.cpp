// The layer arena: layer records, work areas and item arrays in one block.
#include "tile/ogl/core/gl_layer_arena.h"

#include "tile/ogl/core/gl_state.h"

namespace {

// Sizes and divides one block into pools of layer records, four work areas and an item array for
// each record. A caller asks tmq_gl_LayerArenaBytes for the size, provides the block and passes
// the same shape and large flag to tmq_gl_LayOutLayerArena. The two functions add the parts up
// separately, so a part added to one must be added to the other or the layout runs past the block.
struct Pool {
  int records;
  uint8_t capacity;
};
constexpr Pool kPool64{8, 64}, kPool16{32, 16}, kPool32{8, 32}, kPool128{4, 128};
// Added without rounding, so each size must be a multiple of 8 to keep what follows aligned;
// 18656, for one, is 8 * 2332.
constexpr size_t kWorkBytes[kGlLayerWorkAreas] = {18656, 262144, 66048, 12928};
constexpr size_t kItemLead = 32;

size_t Align(size_t n) { return (n + 7) & ~size_t{7}; }
size_t Records(const TmqGlLayerArenaShape& s, const Pool& p) { return Align(s.recordBytes * p.records); }
size_t Items(const TmqGlLayerArenaShape& s, const Pool& p) { return Align(s.itemBytes * p.capacity) * p.records; }

// Binds each record of the pool to its item array, taken from `cursor`.
void Bind(const TmqGlLayerArenaShape& s, uint8_t* records, const Pool& p, uint8_t*& cursor) {
  for (int i = 0; i < p.records; ++i) {
    // Without a bind function the cursor still moves on, so the layout keeps matching the computed
    // size.
    if (s.bind != nullptr) s.bind(records + s.recordBytes * i, cursor, p.capacity);
    cursor += Align(s.itemBytes * p.capacity);
  }
}

}  // namespace

size_t tmq_gl_LayerArenaBytes(const TmqGlLayerArenaShape& s, bool large) {
  size_t n = Records(s, kPool64) + Records(s, kPool16) + Records(s, kPool32);
  for (size_t w : kWorkBytes) n += w;
  n += kItemLead;
  if (large) n += Records(s, kPool128) + Items(s, kPool128);
  return n + Items(s, kPool32) + Items(s, kPool64) + Items(s, kPool16);
}

void tmq_gl_LayOutLayerArena(uint8_t* arena, const TmqGlLayerArenaShape& s, bool large, TmqGlLayerPools* pools) {
  if (arena == nullptr || pools == nullptr) return;
  uint8_t* cursor = arena;
  pools->records64 = cursor, cursor += Records(s, kPool64);
  pools->records16 = cursor, cursor += Records(s, kPool16);
  pools->records32 = cursor, cursor += Records(s, kPool32);
  for (int i = 0; i < kGlLayerWorkAreas; ++i) pools->work[i] = cursor, cursor += kWorkBytes[i];
  pools->items = cursor;
  cursor += kItemLead;
  pools->records128 = nullptr;
  if (large) {
    pools->records128 = cursor;
    cursor += Records(s, kPool128);
    Bind(s, pools->records128, kPool128, cursor);
  }
  Bind(s, pools->records32, kPool32, cursor);
  Bind(s, pools->records64, kPool64, cursor);
  Bind(s, pools->records16, kPool16, cursor);
}
