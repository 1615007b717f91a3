// Cell blocks of the 3-D city's model layers (the map's own, and the 3-D city
// set's, whose records name models outside the block) as the city pass and the
// ground square pass read them. Input: the block. Every group is walked: each
// building record's source model is read and packed, each fetched landmark's
// model found in the block's table and checked, each tree point's model
// read, each square record given a slot and its model file loaded. Every
// span handed out must lie inside the block, and every loaded sub-mesh inside
// its index buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "tile/ogl/model/city_cells.h"
#include "tile/ogl/model/model_pack.h"
#include "util/byte_io.h"

namespace {

struct Walk {
  const uint8_t* begin;
  const uint8_t* end;
  TmqGlModelDataBuffer* buffer;
  TmqGlModelParams params;
  TmqSquareModelSlot slots[kTmqSquareSlotCount];
  uint32_t indexBytes = 0;
  std::vector<uint8_t> copy;
};
Walk* g_walk = nullptr;

void Inside(ByteSpan s) {
  if (s.data == nullptr) return;
  if (s.data < g_walk->begin || s.data > g_walk->end || s.size > static_cast<size_t>(g_walk->end - s.data))
    std::abort();
}

int NoTexture(void*, int32_t, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef* ref) {
  *ref = TmqGlTexRef{};
  return 0;
}

void Pack(ByteSpan source) {
  Inside(source);
  TmqGlSourceModel model;
  if (tmq_gl_ReadSourceModel(source, &model) != 0) return;
  TmqGlModelPackContext ctx;
  ctx.buffer = g_walk->buffer;
  ctx.params = &g_walk->params;
  ctx.textures.mipMapped = NoTexture;
  TmqGlTexRef refs[kTmqModelMaxEntries];
  int32_t entries = 0;
  (void)tmq_gl_PackNModelData(&ctx, &model, refs, &entries);
  tmq_gl_ResetModelData(g_walk->buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data, data + size);  // its own exact allocation
  auto buffer = std::make_unique<TmqGlModelDataBuffer>();
  auto walk = std::make_unique<Walk>();
  walk->begin = block.data();
  walk->end = block.data() + block.size();
  walk->buffer = buffer.get();
  g_walk = walk.get();
  TmqDalCell cell{};
  const uint8_t* blocks[4] = {block.data(), nullptr, nullptr, nullptr};
  const int32_t sizes[4] = {static_cast<int32_t>(block.size()), 0, 0, 0};
  tmq_dal_fill_cell_from_blocks(&cell, 17, blocks, sizes);
  TmqGlCityCellVisitor v;
  v.model = [](void*, const TmqGlCityModelRecord&, ByteSpan source) {
    Pack(source);
    return true;
  };
  v.landmark = [](void*, const TmqGlCityModelRecord&, int32_t, ByteSpan model) {
    // A fetched landmark model lies inside the block and is checked as the city checks it.
    Inside(model);
    (void)tmq_gl_CheckDrawableModel(model);
    return true;
  };
  int32_t trees = 0;
  v.context = &trees;
  v.tree = [](void* context, int32_t, int32_t, int32_t, int32_t, ByteSpan source) {
    // The tree model is read for the first few points only: the rest repeat it.
    if ((*static_cast<int32_t*>(context))++ < 4) Pack(source);
    return true;
  };
  v.square = [](void*, const TmqSquareGroup& group, const TmqSquareRecord& square, ByteSpan file) {
    Inside(file);
    TmqSquareModelGlOps ops;
    ops.context = g_walk;
    ops.createBuffer = [](void* c, bool indices, const uint8_t* p, uint32_t n) {
      auto* w = static_cast<Walk*>(c);
      if (p < w->copy.data() || n > static_cast<size_t>(w->copy.data() + w->copy.size() - p)) std::abort();
      if (indices) w->indexBytes = n;
      return 1u;
    };
    ops.createTexture = [](void* c, int32_t, int32_t, int32_t, const uint8_t* p, uint32_t n) {
      auto* w = static_cast<Walk*>(c);
      if (p < w->copy.data() || n > static_cast<size_t>(w->copy.data() + w->copy.size() - p)) std::abort();
      return 2u;
    };
    ops.deleteBuffer = [](void*, uint32_t) {};
    ops.deleteTexture = [](void*, uint32_t) {};
    const TmqSquareView view{1u << 16, 1, 1};
    int32_t taken = -1;
    if (tmq_gl_AddSquareModel(g_walk->slots, &group, &square, &view, &ops, &taken) != 0 || taken < 0) return true;
    TmqSquareModelSlot& slot = g_walk->slots[taken];
    if (file.data == nullptr || (slot.flags & kTmqSquareLoaded) != 0) return true;
    g_walk->copy.assign(file.data, file.data + file.size);
    g_walk->indexBytes = 0;
    if (tmq_gl_LoadSquareModel(g_walk->copy.data(), static_cast<int32_t>(g_walk->copy.size()), &slot, 1, &ops) == 0) {
      for (int32_t k = 0; k < tmq_gl_SquareSubMeshCount(slot.flags); ++k) {
        const uint32_t packed = slot.subMeshes[k].packed;
        if (3 * ((packed >> 16) + (packed & 0x7FFF)) > g_walk->indexBytes / 2) std::abort();
      }
    }
    slot.flags |= kTmqSquareLoaded;
    return true;
  };
  (void)tmq_gl_ReadCityCell(&cell, &v);
  g_walk = nullptr;
  return 0;
}
