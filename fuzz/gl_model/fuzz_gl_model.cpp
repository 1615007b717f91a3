// Source models of buildings as the 3-D city expands them. Input: one selector
// byte (bit 0 facade textures on; bits 1-2 the facade texture answer 1, 5, 3 or
// -2; bits 3-4 the height percentage 100, 50, 0 or 250; bit 5 textures narrower
// than their tiles), then the source model. The model is read, and when it is
// accepted packed into the model data buffer; the drawable model must then stay
// inside its sized room, every index must name a written vertex and every
// texture entry must lie inside the index area.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tile/ogl/model/model_pack.h"
#include "util/byte_io.h"

namespace {

int g_facadeAnswer = 1;
int32_t g_textureWidth = 64;

int MipMapped(void*, int32_t id, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef* ref) {
  *ref = TmqGlTexRef{uint32_t(id), uint32_t(id), tmq_gl_TexFormatWord(kTmqTexelRgb565, g_textureWidth, 128), 0};
  return 0;
}

int Facade(void*, int32_t id, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef refs[5]) {
  for (int b = 0; b < 5; ++b) refs[b] = TmqGlTexRef{uint32_t(b + 1), uint32_t(id), tmq_gl_TexFormatWord(0, 32, 64), 0};
  return g_facadeAnswer;
}

void Check(const TmqGlModelDataBuffer& b) {
  const uint8_t* m = b.current;
  if (m == nullptr) std::abort();
  const uint32_t capacity = m == b.fixed ? kTmqModelFixedBufferSize : b.heapCapacity;
  if (b.currentSize > capacity) std::abort();
  const int32_t vertices = tmq_gl_ModelVertexCount(m), indices = tmq_gl_ModelIndexCount(m);
  if (vertices < 0 || vertices > b.vertexRoom || indices < 0 || indices > b.indexRoom) std::abort();
  const ByteSpan model(m, b.currentSize);
  const uint32_t indexArea = model.u32(kDrawIndexArea);
  if (!model.has(indexArea, 2 * static_cast<int64_t>(indices))) std::abort();
  if (!model.has(model.u32(kDrawVertexArea), kVertexSize * static_cast<int64_t>(vertices))) std::abort();
  for (int32_t i = 0; i < indices; ++i) {
    if (model.u16(indexArea + 2 * i) >= vertices) std::abort();
  }
  const int32_t entries = tmq_gl_ModelEntryCount(m);
  if (entries > b.entryRoom) std::abort();
  for (int32_t k = 0; k < entries; ++k) {
    const int64_t e = model.u32(kDrawEntryArea) + kEntrySize * k;
    if (!model.has(e, kEntrySize)) std::abort();
    if (3 * model.u16(e + kEntryFirstTriangle) + model.u16(e + kEntryIndexCount) > indices) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t selector = data[0];
  const std::vector<uint8_t> bytes(data + 1, data + size);  // its own exact allocation
  static const int kAnswers[4] = {1, 5, 3, -2};
  static const float kScales[4] = {1.0f, 0.5f, 0.0f, 2.5f};
  g_facadeAnswer = kAnswers[(selector >> 1) & 3];
  g_textureWidth = (selector & 0x20) ? 16 : 64;
  TmqGlModelParams params;
  params.wallTextureMode = selector & 1;
  params.heightScale = kScales[(selector >> 3) & 3];
  TmqGlSourceModel model;
  if (tmq_gl_ReadSourceModel(ByteSpan(bytes.data(), bytes.size()), &model) != 0) return 0;
  auto buffer = std::make_unique<TmqGlModelDataBuffer>();
  TmqGlModelPackContext ctx;
  ctx.buffer = buffer.get();
  ctx.params = &params;
  ctx.textures.mipMapped = MipMapped;
  ctx.textures.facade = Facade;
  TmqGlTexRef refs[kTmqModelMaxEntries];
  int32_t entries = 0;
  for (int round = 0; round < 2; ++round) {  // the second packing reuses the buffer
    const int rc = tmq_gl_PackNModelData(&ctx, &model, refs, &entries);
    if (rc == 0) {
      Check(*buffer);
      if (entries > kTmqModelMaxEntries) std::abort();
    }
    tmq_gl_ResetModelData(buffer.get());
  }
  tmq_gl_ReleaseModelData(buffer.get());
  return 0;
}
