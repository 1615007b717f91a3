// Drawable landmark and tree models as the 3-D city checks them before drawing.
// Input: the model's bytes. A model that passes must keep every entry, index
// and vertex inside its bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tile/ogl/model/city_models.h"
#include "tile/ogl/model/model_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> bytes(data, data + size);  // its own exact allocation
  const ByteSpan m(bytes.data(), bytes.size());
  TmqGlCityModelRecord record;
  tmq_gl_ReadCityModelRecord(m, &record);
  if (tmq_gl_CheckDrawableModel(m) != 0) return 0;
  const int64_t vertices = m.i32(kDrawVertexCount), indices = m.i32(kDrawIndexCount);
  const int64_t stride = (m.u32(kDrawName) & 1u) != 0 ? kVertexSize : kVertexSizePlain;
  if (!m.has(m.u32(kDrawVertexArea), vertices * stride)) std::abort();
  for (int64_t i = 0; i < indices; ++i) {
    const int64_t at = m.u32(kDrawIndexArea) + 2 * i;
    if (!m.has(at, 2) || rd_u16(bytes.data() + at) >= vertices) std::abort();
  }
  return 0;
}
