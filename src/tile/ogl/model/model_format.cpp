/*
 * Decodes the packed words of a building's source model and refuses a model whose tables or parts
 * reach outside its bytes. tmq_gl_ReadSourceModel runs first: it fills a TmqGlSourceModel with
 * counts and table offsets, then decodes each part with tmq_gl_SourcePart and tests it in
 * PartFits. The other readers take that struct and compute record addresses from it. The point,
 * index and part readers make no range test of their own, so they depend on this earlier check.
 */
#include "tile/ogl/model/model_format.h"

namespace {

// Whole records of `size` bytes from `offset` to the end of the model.
int64_t RecordsFrom(const ByteSpan& bytes, int64_t offset, int64_t size) {
  // An offset past the end yields no records, so the subtraction below cannot go negative.
  if (offset < 0 || static_cast<uint64_t>(offset) > bytes.size) return 0;
  // The division drops a partial record at the end: 100 bytes with a table at 40 and 24-byte
  // points give 60 / 24 = 2.
  return (static_cast<int64_t>(bytes.size) - offset) / size;
}

bool PartFits(const TmqGlSourceModel& m, const TmqGlModelPart& p) {
  const int64_t points = static_cast<int64_t>(p.outer) + p.inner;
  // A part without points passes whatever its firstPoint holds, since nothing is read through it.
  if (points > 0 && p.firstPoint + points > RecordsFrom(m.bytes, m.pointTable, kPointSize)) return false;
  // This must come before the loop below, which reads these same indices.
  if (p.indexCount > 0 && p.firstIndex + static_cast<int64_t>(p.indexCount) > RecordsFrom(m.bytes, m.indexTable, 2)) {
    return false;
  }
  const bool gabled = p.kind == kTmqPartGabled;
  if (gabled && p.has(kTmqFaceOuterWalls) && p.outer < kTmqGableWallPoints) return false;
  // Roof triangles index the vertices their builder writes.
  int64_t roofVertices = -1;
  // Roof at points takes precedence. A gabled roof may index its fixed 8 vertices only, another
  // roof all outer and inner points. With -1 left in place the indices are not examined.
  if (p.has(kTmqFaceRoofAtPoints)) {
    if (gabled && points < kTmqGabledRoofPoints) return false;
    roofVertices = gabled ? kTmqGabledRoofPoints : points;
  } else if (p.has(kTmqFaceRoofOnWalls) && !gabled) {
    roofVertices = points;
  }
  for (int32_t i = 0; roofVertices >= 0 && i < p.indexCount; ++i) {
    if (tmq_gl_SourceIndex(&m, p.firstIndex + i) >= roofVertices) return false;
  }
  return true;
}

}  // namespace

int tmq_gl_ReadSourceModel(ByteSpan bytes, TmqGlSourceModel* model) {
  if (!model || !bytes.has(0, kSrcHeaderSize)) return kTmqModelInvalid;
  TmqGlSourceModel m;
  m.bytes = bytes;
  const uint32_t name = bytes.u32(kSrcName);
  // A word of 5130 gives length (5130 >> 1) & 63 = 5 and offset 5130 >> 7 = 40.
  m.nameLength = static_cast<int32_t>((name >> 1) & 0x3F);
  m.nameOffset = name >> 7;
  const uint32_t counts = bytes.u32(kSrcCounts);
  m.textureCount = static_cast<int32_t>(counts & 0x1F);
  m.partCount = static_cast<int32_t>((counts >> 5) & 0x7F);
  m.modelClass = static_cast<int32_t>(counts >> 12);
  m.textureTable = bytes.u32(kSrcTextureTable);
  m.partTable = bytes.u32(kSrcPartTable);
  m.indexTable = bytes.u32(kSrcIndexTable);
  m.pointTable = bytes.u32(kSrcPointTable);
  if (m.nameLength > 0 && !bytes.has(m.nameOffset, m.nameLength)) return kTmqModelInvalid;
  if (!bytes.has(m.textureTable, kSrcTextureSize * m.textureCount)) return kTmqModelInvalid;
  // The part table has to fit before the loop decodes records from it.
  if (!bytes.has(m.partTable, kPartSize * m.partCount)) return kTmqModelInvalid;
  for (int32_t n = 0; n < m.partCount; ++n) {
    if (!PartFits(m, tmq_gl_SourcePart(&m, n))) return kTmqModelInvalid;
  }
  *model = m;
  // The caller's struct is written only after every check has passed; on failure it keeps its old
  // contents.
  return 0;
}

TmqGlModelPart tmq_gl_SourcePart(const TmqGlSourceModel* model, int32_t n) {
  const ByteSpan rec = model->bytes.sub(model->partTable + kPartSize * n, kPartSize);
  TmqGlModelPart p;
  const uint32_t flags = rec.u32(kPartFlags);
  p.kind = static_cast<int32_t>(flags & 0xF);
  p.faceSets = static_cast<int32_t>((flags >> 4) & 0xF);
  p.storeys = static_cast<int32_t>((flags >> 10) & 0xFF);
  p.indexCount = static_cast<int32_t>((flags >> 18) & 0x3FF);
  const uint32_t outlines = rec.u32(kPartOutlines);
  p.outer = static_cast<int32_t>(outlines & 0x3FF);
  p.inner = static_cast<int32_t>((outlines >> 10) & 0x3FF);
  for (int i = 0; i < 4; ++i) p.texture[i] = rec.u8(kPartTextures + i);
  p.firstPoint = rec.u16(kPartFirstPoint);
  p.firstIndex = rec.u16(kPartFirstIndex);
  return p;
}

int32_t tmq_gl_SourceTextureId(const TmqGlSourceModel* model, int32_t t) {
  if (t < 0 || t >= model->textureCount) return 0;
  return model->bytes.i32(model->textureTable + kSrcTextureSize * t + kSrcTextureId);
}

uint32_t tmq_gl_SourceTextureWord(const TmqGlSourceModel* model, int32_t t) {
  if (t < 0 || t >= model->textureCount) return 0;
  return model->bytes.u32(model->textureTable + kSrcTextureSize * t + kSrcTextureWord);
}

TmqGlFixedPoint tmq_gl_SourcePoint(const TmqGlSourceModel* model, int32_t index) {
  const ByteSpan rec = model->bytes.sub(model->pointTable + kPointSize * index, kPointSize);
  TmqGlFixedPoint p;
  p.x = rec.i32(kPointPosition);
  p.y = rec.i32(kPointPosition + 4);
  p.z = rec.i32(kPointPosition + 8);
  p.nx = rec.i32(kPointNormal);
  p.ny = rec.i32(kPointNormal + 4);
  p.nz = rec.i32(kPointNormal + 8);
  return p;
}

int32_t tmq_gl_SourceIndex(const TmqGlSourceModel* model, int32_t index) {
  // The index is widened before doubling, so the address is computed in 64 bits.
  return model->bytes.u16(model->indexTable + 2 * static_cast<int64_t>(index));
}
