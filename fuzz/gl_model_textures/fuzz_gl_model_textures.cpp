// Building texture blocks of the map data (mip-map table and texture image) as
// the model textures read them, on a context without GL entry points. Input: a
// selector byte (bit 0 facade textures, bits 1-4 the level argument, bits 5-7
// the wall tile height / 8), a 16-bit table length, the table, then the image.
// Every held block must be given back. The image bytes are then read as a
// landmark model whose texture record is at its start.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/model/model_textures.h"

namespace {

struct Blocks {
  std::vector<uint8_t> table, image;
  int held = 0;
  static int Hold(void* c, int32_t kind, int32_t, int32_t, ByteSpan* out) {
    Blocks* b = static_cast<Blocks*>(c);
    const std::vector<uint8_t>& v = kind == kTmqBlockMipMapTable ? b->table : b->image;
    ++b->held;
    *out = ByteSpan(v.data(), v.size());
    return 0;
  }
  static void GiveBack(void* c, int32_t, int32_t) { --static_cast<Blocks*>(c)->held; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  const uint8_t selector = data[0];
  const size_t tableLength = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
  Blocks blocks;
  blocks.table.assign(data + 3, data + 3 + tableLength);  // exact allocations
  blocks.image.assign(data + 3 + tableLength, data + size);
  auto state = std::make_unique<TmqGlState>();
  state->textures.budget = 1u << 24;
  state->tiling.repeat[3] = static_cast<int16_t>(8 * (selector >> 5));
  TmqGlContext context{};
  context.state = state.get();
  const TmqGlTextureBlocks source{&blocks, &Blocks::Hold, &Blocks::GiveBack};
  const int32_t level = (selector >> 1) & 0xF;
  TmqGlTexRef refs[5] = {};
  if (selector & 1)
    tmq_gl_GetWallNewTexSpecByTexId(&context, &source, 7, 9, level, 1, 1, refs);
  else
    tmq_gl_GetMipMapsTexByTexId(&context, &source, 7, 9, level, 1, 1, refs);
  if (blocks.held != 0) std::abort();
  // The image bytes read as a landmark model with its texture record at the front.
  state->control.modelSet = 1 + (selector & 1);
  tmq_gl_GetLandMarkTexture(&context, 0, ByteSpan(blocks.image.data(), blocks.image.size()), 12, refs);
  return 0;
}
