/*
 * Draws single model records of the 3-D city and keeps the frame's bookkeeping in the context's
 * TmqGlState. A record is tested for visibility, noted as an over-pass if it qualifies, and
 * checked against the models already used; then its bytes are held through the hooks. Buildings
 * are packed into the shared pack buffer, while landmarks are checked and drawn straight from the
 * held bytes. A successful hold is matched by one giveBack on each way out. tmq_gl_ResetCityFrame
 * has to run between frames, or the over-pass table keeps its old records and fills up.
 */
#include "tile/ogl/model/city_models.h"

#include <algorithm>

#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/model/model_drawing.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/model/model_textures.h"

namespace {

constexpr const char* kSource = "tmq_gl_Render3DCity";
constexpr int32_t kLineOverPassFull = 1261;
constexpr int32_t kLineSourceModel = 1609;
constexpr int32_t kLineLandmark = 1666;
// Model classes whose entries may carry the host's own textures.
constexpr int32_t kUserTextureClassA = 10, kUserTextureClassB = 12;
constexpr uint8_t kRequestLayerClass10 = 2, kRequestOtherModel = 3;

// Adapts tmq_gl_HostTexture to the callback form with a context pointer, which is not used.
int HostPicture(void*, const TmqGlUserTexRequest* request, TmqGlUIImage* picture) {
  return tmq_gl_HostTexture(request, picture);
}

// The host's texture of a landmark entry, tried before the landmark's own
// image for the classes that take user textures: 0 when it gave one.
int HostEntryTexture(TmqGlContext* c, int32_t layerClass, int32_t modelClass, uint32_t entryWord, TmqGlTexRef* ref) {
  if (modelClass != kUserTextureClassA && modelClass != kUserTextureClassB) return -1;
  TmqGlUserTexRequest request;
  request.kind = layerClass == kUserTextureClassA ? kRequestLayerClass10 : kRequestOtherModel;
  request.modelClass = static_cast<uint16_t>(modelClass);
  // Only the low half of the entry word is the texture id: 0x00120034 asks for 0x0034.
  request.textureId = static_cast<uint16_t>(entryWord & 0xFFFFu);
  // A call that succeeds but yields texture 0 counts as no host texture, so the caller goes on to
  // the landmark's own image.
  return tmq_gl_GetUserTextureId(c, &HostPicture, nullptr, &request, ref) == 0 && ref->texture != 0 ? 0 : -1;
}

}  // namespace

bool tmq_gl_ReadCityModelRecord(ByteSpan b, TmqGlCityModelRecord* r) {
  if (!b.has(0, kCityModelRecordSize)) return false;
  r->modelId = b.i32(kCityModelId);
  r->anchorX = b.i32(kCityModelAnchorX);
  r->anchorY = b.i32(kCityModelAnchorY);
  r->minX = b.i32(kCityModelMinX);
  r->maxX = b.i32(kCityModelMaxX);
  r->minY = b.i32(kCityModelMinY);
  r->maxY = b.i32(kCityModelMaxY);
  r->buildingClass = b.u8(kCityModelClass);
  // Only bits 0-1 hold the source: a byte of 6 gives 2, a landmark.
  r->source = b.u8(kCityModelSource) & 3;
  return true;
}

// Checks from the outside in: header, counts, the three areas, then each entry and index. Every
// later read relies on the range test before it.
int tmq_gl_CheckDrawableModel(ByteSpan m) {
  if (!m.has(0, kDrawHeaderSize)) return kTmqModelInvalid;
  const int64_t entries = m.u16(kDrawEntryCount), indexCount = m.i32(kDrawIndexCount);
  const int64_t vertexCount = m.i32(kDrawVertexCount);
  // The low bit of this word selects between the two vertex sizes, so it decides how many bytes
  // the vertex area must have.
  const int64_t stride = (m.u32(kDrawName) & 1u) != 0 ? kVertexSize : kVertexSizePlain;
  const int64_t entryArea = m.u32(kDrawEntryArea), indexArea = m.u32(kDrawIndexArea);
  const int64_t vertexArea = m.u32(kDrawVertexArea);
  if (indexCount < 0 || vertexCount < 0 || vertexCount > kTmqModelMaxVertices) return kTmqModelInvalid;
  if (!m.has(entryArea, entries * kEntrySize) || !m.has(indexArea, indexCount * 2) ||
      !m.has(vertexArea, vertexCount * stride)) {
    return kTmqModelInvalid;
  }
  for (int64_t e = 0; e < entries; ++e) {
    const int64_t at = entryArea + kEntrySize * e;
    // Entries count their start in triangles but their length in indices: first triangle 10 with 6
    // indices covers 30 to 35, so the list needs at least 36. Empty entries may have any start.
    const int64_t count = m.u16(at + kEntryIndexCount), first = 3 * int64_t{m.u16(at + kEntryFirstTriangle)};
    if (count != 0 && first + count > indexCount) return kTmqModelInvalid;
  }
  // An index at or past the vertex count would make the draw read outside the vertex area.
  for (int64_t i = 0; i < indexCount; ++i)
    if (m.u16(indexArea + 2 * i) >= vertexCount) return kTmqModelInvalid;
  return 0;
}

int tmq_gl_SaveOverPassInfo(TmqGlContext* c, int32_t layerClass, int32_t sourceKind, int32_t cellId,
                            const TmqGlCityModelRecord* r) {
  if (layerClass != kTmqRoadModelClass || sourceKind != kTmqSourceLandmark) return 0;
  TmqGlState* s = c->state;
  // Refused before the append, which would otherwise write past the last record.
  // tmq_gl_DrawModelInLayer passes the code on and does not draw the model.
  if (s->overPassCount >= kGlOverPassRecords) {
    tmq_gl_SetError(s, TMQ_GL_FULL, kLineOverPassFull, __func__, kSource);
    return TMQ_GL_FULL;
  }
  if (tmq_gl_FindOverPass(s, r->modelId) != nullptr) return 0;
  uint8_t* o = s->overPass[s->overPassCount++];
  o[kOverPassKind] = kTmqOverPassKind;
  o[kOverPassKind + 1] = 0;
  wr_u16(o + kOverPassLayerClass, static_cast<uint16_t>(layerClass));
  const int32_t words[6] = {r->anchorX, r->anchorY, r->minX, r->maxX, r->minY, r->maxY};
  // Six words from offset 4 end at 28, exactly where the cell id begins, so the order here is part
  // of the record layout.
  for (int w = 0; w < 6; ++w) wr_i32(o + kOverPassWords + 4 * w, words[w]);
  wr_i32(o + kOverPassCell, cellId);
  wr_i32(o + kOverPassModel, r->modelId);
  return 0;
}

// The result points into the state's own table; after a reset the same slot is filled again for
// another model.
const uint8_t* tmq_gl_FindOverPass(const TmqGlState* s, int32_t modelId) {
  if (s == nullptr) return nullptr;
  const int count = std::clamp<int>(s->overPassCount, 0, kGlOverPassRecords);
  for (int i = 0; i < count; ++i)
    if (rd_i32(s->overPass[i] + kOverPassModel) == modelId) return s->overPass[i];
  return nullptr;
}

// Only the counts are cleared. Old over-pass bytes remain but cannot be found, since lookups stop
// at the count. The `used` marks of the model entries are not touched here.
void tmq_gl_ResetCityFrame(TmqGlContext* c) {
  TmqGlState* s = c->state;
  s->pointObjectCount = s->overPassCount = s->buildingPoiCount = 0;
  s->trianglesSinceFlush = 0;
  s->modelsFromBuffers = 0;
  s->class10Visible = 0;
}

int tmq_gl_DrawModelInLayer(TmqGlContext* c, const TmqGlCityModelHooks* h, int32_t cellId,
                            const TmqGlCityModelRecord* r, int32_t layerClass) {
  TmqGlState* s = c->state;
  if (h->visible && !h->visible(h->context, r, layerClass)) return 0;
  // Set as soon as a road model passes the visibility test, even if its bytes are not there yet or
  // it was already drawn.
  if (layerClass == kTmqRoadModelClass) s->class10Visible = 1;
  if (int rc = tmq_gl_SaveOverPassInfo(c, layerClass, r->source, cellId, r); rc != 0) return rc;
  // A model shared by several cells is drawn once a frame.
  int slot = 0;
  // Models from the cell's own table skip the once-a-frame test and are drawn with slot 0.
  if (r->source != kTmqSourceCellTable) {
    const bool ungrouped = r->source == kTmqSourceLandmark;
    slot = tmq_gl_FindModel(c, cellId, r->modelId, ungrouped);
    if (slot >= 0 && s->models.entries[slot].used) return 0;
    if (slot < 0) slot = tmq_gl_AddModel(c, cellId, static_cast<int16_t>(layerClass), r->modelId, ungrouped);
    if (slot < 0) return slot;
    // Marked before the bytes are held, so a model that is missing or fails is not tried again for
    // another cell while the mark stands.
    s->models.entries[slot].used = 1;
  }
  ByteSpan bytes;
  const int held = h->hold(h->context, r->source, cellId, r->modelId, &bytes);
  // Nothing was held in this case, so there is nothing to give back.
  if (held == 1) return 0;
  const bool landmark = r->source == kTmqSourceLandmark;
  if (held != 0) {
    tmq_gl_SetError(s, held, landmark ? kLineLandmark : kLineSourceModel, __func__, kSource);
    // A landmark that cannot be held is reported but does not stop the caller; a building's
    // failure code is returned.
    return landmark ? 0 : held;
  }
  // Cleared at the start because entries skipped below keep their empty reference.
  TmqGlTexRef refs[kTmqModelMaxEntries] = {};
  const uint8_t* model = nullptr;
  int32_t modelClass = 0;
  int rc = 0;
  if (!landmark) {
    TmqGlSourceModel src;
    int32_t entries = 0;
    rc = tmq_gl_ReadSourceModel(bytes, &src);
    if (rc == 0) rc = tmq_gl_PackNModelData(h->pack, &src, refs, &entries);
    if (rc != 0) {
      // Packing may have stopped halfway, so the buffer is reset as well as the source bytes given
      // back.
      tmq_gl_ResetModelData(h->pack->buffer);
      h->giveBack(h->context, r->source, cellId, r->modelId);
      return rc;
    }
    // The packed model lives in the shared buffer, so that buffer may be reset only after the
    // draw.
    model = h->pack->buffer->current;
    modelClass = src.modelClass;
    tmq_gl_BeginModelLighting(c);
  } else {
    // A landmark whose tables do not fit its block is not drawn.
    if (tmq_gl_CheckDrawableModel(bytes) != 0 || bytes.i32(kDrawId) != r->modelId) {
      h->giveBack(h->context, r->source, cellId, r->modelId);
      return 0;
    }
    model = bytes.data;
    modelClass = bytes.u16(kDrawClass);
    const int8_t filterMode = s->control.mipmapMode;
    // Landmark textures are fetched with the mode capped at 1: a mode of 3 becomes 1 for the loop
    // and 3 again after it. The restore comes before the error test so that a failed texture does
    // not leave the cap in place.
    if (s->control.mipmapMode > 1) s->control.mipmapMode = 1;
    const int32_t entries = tmq_gl_ModelEntryCount(model);
    const int64_t entryArea = bytes.u32(kDrawEntryArea);
    for (int32_t e = 0; e < entries && e < kTmqModelMaxEntries && rc == 0; ++e) {
      // Entries without triangles or marked as the translucent layer get no texture here.
      const int64_t at = entryArea + kEntrySize * e;
      if (bytes.u16(at + kEntryIndexCount) == 0 || bytes.u32(at + kEntryUserTexture) == kTmqEntryTranslucentLayer)
        continue;
      if (HostEntryTexture(c, layerClass, modelClass, bytes.u32(at + kEntryUserTexture), &refs[e]) == 0) continue;
      rc = tmq_gl_GetLandMarkTexture(c, bytes.i32(at + kEntryCacheId), bytes, modelClass, &refs[e]);
    }
    s->control.mipmapMode = filterMode;
    if (rc != 0) {
      h->giveBack(h->context, r->source, cellId, r->modelId);
      return rc;
    }
  }
  tmq_gl_SetModelTransform(c, r->anchorX, r->anchorY, modelClass);
  rc = tmq_gl_DrawModel(c, slot, refs, model);
  if (!landmark) tmq_gl_EndModelLighting(c);
  tmq_gl_EndModelTransform(c);
  if (!landmark) tmq_gl_ResetModelData(h->pack->buffer);
  // Comes last because a landmark is drawn directly from the held bytes. The draw's result is
  // returned only after all of this cleanup.
  h->giveBack(h->context, r->source, cellId, r->modelId);
  return rc;
}
