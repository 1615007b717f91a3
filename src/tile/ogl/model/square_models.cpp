/*
 * Takes model slots from claim to load, use stamp and release. Adding a square gives its slot an
 * origin, a pass kind and the visible bit; loading comes after that, because it reads the pass
 * kind and origin and packs the stride and sub-mesh count into the same flag word. Stamping writes
 * the last-use value that a later claim compares when no slot is free, and a slot can be evicted
 * only once its visible bit has been cleared. GL work goes through optional callbacks, so without
 * them a load still fills in the sub-mesh ranges, name and label height, with GL names of 0.
 */
#include "tile/ogl/model/square_models.h"

#include <cmath>

#include "tile/view/mercator.h"
#include "util/byte_io.h"
#include "util/geo_types.h"
#include "util/geodesy.h"
#include "util/maptext.h"

namespace {

// Model file header.
constexpr int64_t kFileLabelHeight = 8;  // 16.16
constexpr int64_t kFileFormat = 12;      // bit 0 32-byte vertices, bits 7-31 name offset
constexpr int64_t kFileSubMeshCount = 18;
constexpr int64_t kFileIndexCount = 20;
constexpr int64_t kFileVertexCount = 24;
constexpr int64_t kFileIndexArray = 32;
constexpr int64_t kFileSubMeshTable = 36;
constexpr int64_t kFileVertexArray = 40;
constexpr int64_t kFileHeaderSize = 44;
// Sub-mesh entry.
constexpr int64_t kSubMaterial = 4;
constexpr int64_t kSubIndexCount = 8;
constexpr int64_t kSubFirstTriangle = 10;
constexpr int64_t kSubMaterialKind = 12;
constexpr int64_t kSubEntrySize = 16;
constexpr uint16_t kMaterialStyleColoured = 7;
// Material and texture records.
constexpr int64_t kMaterialTextureCount = 4;
constexpr int64_t kMaterialFirstTexture = 8;
constexpr int64_t kMaterialSecondTexture = 12;
constexpr int64_t kTextureFormat = 4;  // bits 0-2 pixel type, 7-18 width, 19-30 height
constexpr int64_t kTexturePixels = 12;
// Vertex formats.
constexpr int32_t kStridePlain = 20, kStrideFull = 32;
// Every vertex of a model file starts with its x and y (16.16).
constexpr int64_t kVertexX = 0, kVertexY = 4;

// Clearing the lowest set bit leaves 0 for a power of two: 64 & 63 is 0, while 96 & 95 is 64. Zero
// passes too.
bool PowerOfTwoOrZero(int32_t v) { return (v & (v - 1)) == 0; }

// Bytes of a texture image as GL reads it: rows from multiples of 4 bytes.
int64_t ImageBytes(int32_t pixelType, int32_t width, int32_t height) {
  // Pixel types 2, 3 and 4 take that many bytes; other types give 0 bytes.
  const int64_t pixel = pixelType == 2 ? 2 : pixelType == 3 ? 3 : pixelType == 4 ? 4 : 0;
  if (pixel == 0 || width == 0 || height == 0) return 0;
  // The last row is counted without padding, so an image that ends flush with the block still
  // fits. Type 3 at 2 x 4 pixels has rows of 6 bytes on a stride of 8, which makes 8 * 3 + 6 = 30.
  const int64_t row = width * pixel, stride = (row + 3) & ~int64_t(3);
  return stride * (height - 1) + row;
}

// The names are forgotten whether or not they could be deleted, so pass the operations that made
// them. Resetting to a default slot also sets the key to 0, which marks it free.
void ReleaseSlot(TmqSquareModelSlot* slot, const TmqSquareModelGlOps* gl) {
  if (gl && gl->deleteBuffer) {
    if (slot->indexBuffer) gl->deleteBuffer(gl->context, slot->indexBuffer);
    if (slot->vertexBuffer) gl->deleteBuffer(gl->context, slot->vertexBuffer);
  }
  if (gl && gl->deleteTexture) {
    for (const TmqSquareSubMesh& s : slot->subMeshes) {
      if (s.texture) gl->deleteTexture(gl->context, s.texture);
    }
  }
  *slot = TmqSquareModelSlot{};
}

// Ground models: vertices from the origin's frame into spherical-mercator metres.
void Reproject(uint8_t* block, const TmqSquareModelSlot& slot, int64_t vertices, int32_t count, int32_t stride) {
  double lon = 0, lat = 0;
  tmq_tile_WebMercatorToDeg(slot.originX, slot.originY, &lon, &lat);
  // An origin off the world (a square record's own coordinates may be anything)
  // has no frame to re-project into: the vertices are left as stored.
  if (!(std::fabs(lon) <= 180.0) || !(std::fabs(lat) <= 90.0)) return;
  const int32_t lonU = static_cast<int32_t>(lon * kTmqUnitsPerDegree);
  const int32_t latU = static_cast<int32_t>(lat * kTmqUnitsPerDegree);
  double sx = 0, sy = 0;
  tmq_geo_LatScaleD(lonU, latU, &sx, &sy);
  if (!(sx != 0) || !(sy != 0)) return;  // no scale at this latitude: left as stored
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* v = block + vertices + static_cast<int64_t>(stride) * i;
    const float a = static_cast<float>(rd_i32(v + kVertexX)) * (1.0f / 65536.0f);
    const float b = static_cast<float>(rd_i32(v + kVertexY)) * (1.0f / 65536.0f);
    double X, Y;
    if (stride == kStridePlain) {
      X = (a + slot.originX) / sx, Y = (b + slot.originY) / sy;
    } else {
      // A full vertex is an offset from the origin: a / sx turns metres into map units, so with sx
      // = 0.5 an offset of 3 m moves it 6 units from lonU.
      X = lonU + a / sx, Y = latU + b / sy;
    }
    double mx = 0, my = 0;
    tmq_tile_DegToWebMercator(X / kTmqUnitsPerDegree, Y / kTmqUnitsPerDegree, &mx, &my);
    const double fx = (mx - slot.originX) * 65536.0, fy = (my - slot.originY) * 65536.0;
    // Casting an out-of-range double to int32_t is undefined, so the value is clamped first; NaN
    // fails f == f and becomes 0. The 16.16 range reaches about 32768 m either side of the origin.
    auto fixed = [](double f) {
      return f >= 2147483647.0 ? INT32_MAX : f <= -2147483648.0 ? INT32_MIN : f == f ? static_cast<int32_t>(f) : 0;
    };
    // The result overwrites the stored x and y, so a second pass over the same block would project
    // already projected vertices. The rest of the vertex is left alone.
    wr_i32(v + kVertexX, fixed(fx));
    wr_i32(v + kVertexY, fixed(fy));
  }
}

}  // namespace

int tmq_gl_AddSquareModel(TmqSquareModelSlot slots[kTmqSquareSlotCount], const TmqSquareGroup* group,
                          const TmqSquareRecord* square, const TmqSquareView* view, const TmqSquareModelGlOps* gl,
                          int32_t* taken) {
  if (taken) *taken = -1;
  int32_t freeSlot = -1, oldest = -1;
  for (int32_t i = 0; i < kTmqSquareSlotCount; ++i) {
    const TmqSquareModelSlot& s = slots[i];
    // The test against 0 stops a record with id 0 from matching a free slot. A square already held
    // returns here with its flags and last-use value unchanged, so its visible bit is not set
    // again.
    if (s.key == square->id && s.key != 0) {
      if (taken) *taken = i;
      return 0;
    }
    // The lowest free slot wins over any eviction. Among slots out of view the smallest lastUse is
    // chosen, and the strict comparison gives ties to the lower index.
    if (s.key == 0) {
      if (freeSlot < 0) freeSlot = i;
    } else if (!(s.flags & kTmqSquareVisible) && (oldest < 0 || s.lastUse < slots[oldest].lastUse)) {
      oldest = i;
    }
  }
  const int32_t n = freeSlot >= 0 ? freeSlot : oldest;
  if (n < 0) return -1;
  TmqSquareModelSlot* slot = &slots[n];
  ReleaseSlot(slot, gl);
  slot->key = square->id;
  slot->groupWord = group->groupWord;
  slot->rect = {square->x0, square->y0, square->x1, square->y1};
  // Projection mode 0 scales map units linearly; the other modes put the origin in
  // spherical-mercator metres.
  if (((view->flags >> 16) & 3) == 0) {
    slot->originX = square->lon * view->xScale;
    slot->originY = square->lat * view->yScale;
  } else {
    tmq_tile_DegToWebMercator(square->lon / kTmqUnitsPerDegree, square->lat / kTmqUnitsPerDegree, &slot->originX,
                              &slot->originY);
  }
  // Stride and sub-mesh count stay 0 until the load. Sub-kind 3 in pass 10 gives 0x3 | 0x1000 |
  // 0xA00000 = 0xA01003.
  slot->flags =
      (square->subKindWord & 0xF) | kTmqSquareVisible | ((static_cast<uint32_t>(group->passKind) & 0xFF) << 20);
  if (taken) *taken = n;
  return 0;
}

// Every -1 return comes before the slot or block is changed; after that, a bad sub-mesh or texture
// is skipped instead of failing the load. Give it a freshly claimed slot, since GL names already
// there would be overwritten without being deleted.
int tmq_gl_LoadSquareModel(uint8_t* block, int32_t size, TmqSquareModelSlot* slot, int32_t modelSet,
                           const TmqSquareModelGlOps* gl) {
  if (!block || size < 0 || !slot) return -1;
  const ByteSpan file(block, static_cast<size_t>(size));
  if (!file.has(0, kFileHeaderSize)) return -1;
  const int32_t vertexCount = file.i32(kFileVertexCount), indexCount = file.i32(kFileIndexCount);
  const int32_t subCount = file.u16(kFileSubMeshCount);
  const int64_t indices = file.i32(kFileIndexArray), table = file.i32(kFileSubMeshTable);
  const int64_t vertices = file.i32(kFileVertexArray);
  if (vertexCount < 1 || indexCount < 1 || subCount == 0) return -1;
  if (indices < 0 || indices >= size || table < 0 || table >= size || vertices < 0 || vertices >= size) return -1;
  const uint32_t format = file.u32(kFileFormat);
  const int32_t stride = (format & 1) ? kStrideFull : kStridePlain;
  // The arrays GL is given, and every index, must lie inside the block.
  if (!file.has(vertices, static_cast<int64_t>(stride) * vertexCount) || !file.has(indices, 2 * int64_t(indexCount)) ||
      !file.has(table, kSubEntrySize * subCount)) {
    return -1;
  }
  for (int32_t i = 0; i < indexCount; ++i) {
    if (file.u16(indices + 2 * i) >= vertexCount) return -1;
  }
  if (tmq_gl_SquarePassKind(slot->flags) == kTmqSquarePassGround)
    Reproject(block, *slot, vertices, vertexCount, stride);
  // Six bits from bit 14 hold the stride, enough for both 20 and 32; the mask keeps the visible
  // bit and pass kind.
  slot->flags = (slot->flags & ~(0x3Fu << 14)) | (static_cast<uint32_t>(stride) << 14);

  int32_t k = 0;
  // k counts accepted entries, not table rows, so skipped ones leave no gaps in the slot's array.
  for (int32_t e = 0; e < subCount && k < kTmqSquareMaxSubMeshes; ++e) {
    const ByteSpan entry = file.sub(table + kSubEntrySize * e, kSubEntrySize);
    const uint16_t count = entry.u16(kSubIndexCount);
    if (count == 0) continue;
    const uint16_t first = entry.u16(kSubFirstTriangle);
    // An incomplete last triangle is dropped: 100 indices give 33. The largest 16-bit count gives
    // 21845, which fits the 15 bits below the style-coloured flag.
    const uint32_t triangles = count / 3u;
    // A sub-mesh drawn past the index array is left out.
    if (3 * (static_cast<int64_t>(first) + triangles) > indexCount) continue;
    TmqSquareSubMesh& sub = slot->subMeshes[k++];
    sub.packed = (triangles & 0x7FFFu) | (static_cast<uint32_t>(first) << 16);
    sub.texture = 0;
    if (static_cast<uint16_t>(entry.u32(kSubMaterialKind)) == kMaterialStyleColoured) {
      sub.packed |= kTmqSquareStyleColoured;
      continue;
    }
    const int64_t material = entry.i32(kSubMaterial);
    // From here on the sub-mesh is already counted, so each continue keeps it and leaves it
    // untextured.
    if (!file.has(material, kMaterialSecondTexture + 4) || file.i16(material + kMaterialTextureCount) < 1) continue;
    const int32_t second = file.i32(material + kMaterialSecondTexture);
    // The second texture needs model set 2 and a non-negative offset; otherwise the first is used.
    const int64_t record = (modelSet == 2 && second >= 0) ? second : file.i32(material + kMaterialFirstTexture);
    if (!file.has(record, kTexturePixels)) continue;
    const uint32_t word = file.u32(record + kTextureFormat);
    const int32_t type = static_cast<int32_t>(word & 7), width = static_cast<int32_t>((word >> 7) & 0xFFF);
    const int32_t height = static_cast<int32_t>((word >> 19) & 0xFFF);
    if (!PowerOfTwoOrZero(width) || !PowerOfTwoOrZero(height)) continue;
    const int64_t bytes = ImageBytes(type, width, height);
    // Pixels that would be read past the block give no texture.
    if (!file.has(record + kTexturePixels, bytes)) continue;
    if (gl && gl->createTexture) {
      sub.texture = gl->createTexture(gl->context, type, width, height, block + record + kTexturePixels,
                                      static_cast<uint32_t>(bytes));
    }
  }
  slot->flags = (slot->flags & ~(0xFFu << 4)) | (static_cast<uint32_t>(k) << 4);
  const int64_t nameAt = format >> 7;
  for (int32_t i = 0; i < kTmqSquareNameLength; ++i) slot->name[i] = 0;
  // Stops one short of the array so that the name keeps its terminating 0. An offset outside the
  // block gives an empty name.
  for (int32_t i = 0; i + 1 < kTmqSquareNameLength && file.has(nameAt + 2 * i, 2); ++i) {
    const uint16_t c = file.u16(nameAt + 2 * i);
    if (c == 0) break;
    slot->name[i] = c;
  }
  // The 19 characters end on a whole character.
  if (tmq_util_IsLeadUnit(slot->name[kTmqSquareNameLength - 2])) slot->name[kTmqSquareNameLength - 2] = 0;
  slot->labelHeight = static_cast<float>(file.i32(kFileLabelHeight)) * (1.0f / 65536.0f);
  // Buffers are made after the re-projection, so GL receives the changed vertices. The range
  // checks above also keep both byte sizes within 32 bits.
  if (gl && gl->createBuffer) {
    slot->vertexBuffer = gl->createBuffer(gl->context, false, block + vertices,
                                          static_cast<uint32_t>(stride) * static_cast<uint32_t>(vertexCount));
    slot->indexBuffer = gl->createBuffer(gl->context, true, block + indices, 2u * static_cast<uint32_t>(indexCount));
  }
  return 0;
}

void tmq_gl_StampSquareModel(TmqSquareModelSlot* slot, uint32_t* useCounter) {
  // Slots drawn in one frame share a value. With the counter at 5 and two slots stamped 5, the
  // next frame's first slot moves it to 6, and the second, still at 5, just takes 6.
  if (slot->lastUse == *useCounter) ++*useCounter;
  slot->lastUse = *useCounter;
}

TmqMapPoint tmq_gl_SquareLabelPoint(const TmqSquareModelSlot* slot) {
  // The sum is taken in 64 bits because two large coordinates can overflow 32. The shift rounds
  // down, so -3 and 0 give -2.
  return {static_cast<int32_t>((static_cast<int64_t>(slot->rect.xmin) + slot->rect.xmax) >> 1),
          static_cast<int32_t>((static_cast<int64_t>(slot->rect.ymin) + slot->rect.ymax) >> 1)};
}

void tmq_gl_SquareStyleColour(bool haveStyle, uint32_t colour, uint8_t modelAlpha, float out[4]) {
  if (!haveStyle) {
    out[0] = out[1] = out[2] = 0.4f;
    out[3] = 128.0f / 255.0f;
    return;
  }
  // The floors keep a dark style from becoming pure black: 0x00FF0305 has red 5 raised to 15 and
  // green 3 raised to 7, while blue stays 255.
  auto channel = [&](int shift, uint32_t floor) {
    const uint32_t v = (colour >> shift) & 0xFF;
    return static_cast<float>(v > floor ? v : floor) / 255.0f;
  };
  out[0] = channel(0, 15);
  out[1] = channel(8, 7);
  out[2] = channel(16, 15);
  out[3] = static_cast<float>(modelAlpha) / 255.0f;
}

int tmq_gl_FreeSquareModels(TmqSquareModelSlot slots[kTmqSquareSlotCount], const TmqSquareModelGlOps* gl) {
  for (int32_t i = 0; i < kTmqSquareSlotCount; ++i) ReleaseSlot(&slots[i], gl);
  return 0;
}
