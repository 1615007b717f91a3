/*
 * Expands a source model into the drawable model of the pack buffer in two passes. The first makes
 * the texture entries, one for each distinct texture id or five for a split facade, fetches their
 * textures and writes the entries with zero counts. The second takes the entries in order and
 * appends the faces of every part that uses the entry's texture, so that an entry's triangles lie
 * together in the index area. The cache id links the passes: a part's texture id is compared with
 * it, directly or with a band offset added. The shared params carry the repeat units, which must
 * be set before each build call.
 */
#include "tile/ogl/model/model_pack.h"

#include <algorithm>

#include "tile/ogl/model/roof_wall_geometry.h"

namespace {

constexpr const char* kPackName = "tmq_gl_PackNModelData";
constexpr int32_t kLineBadFacade = 1248;
// Texture fetch of packed buildings: level 0, mip-maps on, request byte 1.
constexpr int32_t kFetchLevel = 0, kFetchMipmapped = 1, kFetchRequest = 1;

// Local copy of an entry's word and cache id, so that the second pass can match parts and look
// ahead to the next entry.
struct Entry {
  uint32_t word = 0, cacheId = 0;
};

uint8_t* EntryAt(uint8_t* m, int32_t k) { return m + rd_u32(m + kDrawEntryArea) + kEntrySize * k; }

// The texture id a face-set texture byte names, or none.
bool FaceTexture(const TmqGlSourceModel* model, uint8_t index, uint32_t* id) {
  // A texture byte outside the table means that the face set has no texture, and its faces are
  // then not built.
  if (index >= model->textureCount) return false;
  *id = static_cast<uint32_t>(tmq_gl_SourceTextureId(model, index));
  return true;
}

// Repeat units of the entry's texture over the roof or wall tiles.
void SetRepeat(TmqGlModelParams* p, const TmqGlTexRef& ref, bool roof) {
  const int32_t tw = roof ? p->roofTileWidth : p->wallTileWidth, th = roof ? p->roofTileHeight : p->wallTileHeight;
  // Whole tiles across the texture: 256 pixels over 32-pixel tiles give 8. A tile size of 0 or
  // less gives 0 instead of a division by zero.
  p->horizontalRepeat = tw > 0 ? tmq_gl_TexFormatWidth(ref.formatWord) / tw : 0;
  p->verticalRepeat = th > 0 ? tmq_gl_TexFormatHeight(ref.formatWord) / th : 0;
}

}  // namespace

int tmq_gl_PackNModelData(TmqGlModelPackContext* context, const TmqGlSourceModel* model, TmqGlTexRef* refs,
                          int32_t* entryCount) {
  // Cleared first, so that a failure while textures are still being fetched reports no entries.
  if (entryCount) *entryCount = 0;
  if (!context || !context->buffer || !context->params || !model || !refs) return -2;
  TmqGlModelParams* params = context->params;
  TmqGlModelDataBuffer* buffer = context->buffer;
  const int rc = tmq_gl_InitNModelDataBuffer(buffer, params, model, context->errors);
  if (rc != 0) return rc;
  const bool facade = params->facadeOn();
  // The smaller limit guards both the entry area of the buffer and the local array, as well as the
  // caller's refs.
  const int32_t room = std::min(buffer->entryRoom, kTmqModelMaxEntries);

  // Texture entries.
  Entry entries[kTmqModelMaxEntries];
  int32_t made = 0;
  // Set when a gabled part precedes the first plain part whose outer walls use the texture. It
  // stays set for later textures and is handed to each facade band build.
  bool gabledSeen = false;
  for (int32_t t = 0; t < model->textureCount; ++t) {
    const int32_t id = tmq_gl_SourceTextureId(model, t);
    bool repeated = false;
    // A texture id that already occurred earlier in the table gets no second entry; parts naming
    // either table index match the first one by id.
    for (int32_t e = 0; e < t && !repeated; ++e) repeated = tmq_gl_SourceTextureId(model, e) == id;
    if (repeated) continue;
    int32_t bands = 1;
    TmqGlTexRef fetched[5];
    if (facade && tmq_gl_TextureOnPlainWalls(model, id)) {
      for (int32_t n = 0; n < model->partCount; ++n) {
        const TmqGlModelPart p = tmq_gl_SourcePart(model, n);
        if (p.kind == kTmqPartGabled) gabledSeen = true;
        uint32_t wallId;
        if (p.kind != kTmqPartGabled && p.has(kTmqFaceOuterWalls) && FaceTexture(model, p.texture[2], &wallId) &&
            wallId == static_cast<uint32_t>(id)) {
          break;
        }
      }
      const int r = context->textures.facade
                        ? context->textures.facade(context->textures.context, id, model->modelClass, kFetchLevel,
                                                   kFetchMipmapped, kFetchRequest, fetched)
                        : 1;
      if (r < 0) return r;
      // Only one whole texture or five bands can be turned into entries, so another count is an
      // error.
      if (r != 1 && r != 5) {
        context->errors(-1, kLineBadFacade, kPackName);
        return -1;
      }
      bands = r;
    } else {
      fetched[0] = TmqGlTexRef{};
      const int r = context->textures.mipMapped
                        ? context->textures.mipMapped(context->textures.context, id, model->modelClass, kFetchLevel,
                                                      kFetchMipmapped, kFetchRequest, &fetched[0])
                        : 0;
      if (r != 0) return r;
    }
    // Tested for all bands at once, before the first is written, so a split facade is never
    // entered in part.
    if (made + bands > room) return -7;
    for (int32_t b = 0; b < bands; ++b) {
      entries[made].word = tmq_gl_SourceTextureWord(model, t);
      // Texture 1200 split in bands gets the ids 1200, 20001200, 30001200, 40001200 and 50001200;
      // unsplit it keeps 1200.
      entries[made].cacheId = static_cast<uint32_t>(id) + (bands == 5 ? kTmqFacadeBandOffset[b] : 0);
      refs[made] = fetched[b];
      uint8_t* e = EntryAt(buffer->current, made);
      wr_u32(e + kEntryWord, entries[made].word);
      wr_u32(e + kEntryCacheId, entries[made].cacheId);
      wr_u16(e + kEntryIndexCount, 0);
      wr_u16(e + kEntryFirstTriangle, 0);
      wr_u32(e + kEntryUserTexture, 0);
      ++made;
    }
  }
  if (entryCount) *entryCount = made;

  // Geometry, entry by entry.
  for (int32_t k = 0; k < made; ++k) {
    uint8_t* m = buffer->current;
    const uint32_t E = entries[k].cacheId;
    // Band 0 has the same id as an unsplit texture. Only the next entry, with the id of band 1,
    // tells the two apart.
    const bool bandsFollow = k + 1 < made && entries[k + 1].cacheId == E + kTmqFacadeBandOffset[1];
    int64_t drawn = 0;
    if (tmq_gl_ModelIndexCount(m) / 3 > 0xFFFF) return -7;
    // The indices built so far are where this entry starts: 300 indices make 100 its first
    // triangle.
    wr_u16(EntryAt(m, k) + kEntryFirstTriangle, static_cast<uint16_t>(tmq_gl_ModelIndexCount(m) / 3));
    auto add = [&](int32_t n) {
      if (n < 0) return false;
      drawn += n;
      return true;
    };
    for (int32_t n = 0; n < model->partCount; ++n) {
      const TmqGlModelPart p = tmq_gl_SourcePart(model, n);
      const bool gabled = p.kind == kTmqPartGabled;
      uint32_t id;
      if (p.has(kTmqFaceRoofAtPoints) && FaceTexture(model, p.texture[1], &id) && id == E) {
        SetRepeat(params, refs[k], true);
        if (!add(tmq_gl_BuildRoofFaces(params, &p, kTmqFaceRoofAtPoints, model, buffer, refs[k].formatWord))) return -7;
      }
      if (p.has(kTmqFaceRoofOnWalls) && !gabled && FaceTexture(model, p.texture[0], &id) && id == E) {
        SetRepeat(params, refs[k], true);
        if (!add(tmq_gl_BuildRoofFaces(params, &p, kTmqFaceRoofOnWalls, model, buffer, refs[k].formatWord))) return -7;
      }
      for (int32_t faceSet : {kTmqFaceOuterWalls, kTmqFaceInnerWalls}) {
        if (!p.has(faceSet) || (gabled && faceSet == kTmqFaceInnerWalls)) continue;
        if (!FaceTexture(model, p.texture[faceSet == kTmqFaceOuterWalls ? 2 : 3], &id)) continue;
        if (gabled) {
          if (id != E) continue;
          // Gable walls are tiled with the roof tile sizes, unlike the plain walls further down.
          SetRepeat(params, refs[k], true);
          if (!add(tmq_gl_BuildWalls(params, &p, faceSet, model, buffer))) return -7;
          continue;
        }
        int32_t band = -1;
        if (id == E) {
          // Band -1 builds the walls whole; 0 builds only the share of the first band, as the
          // following entries supply the rest.
          band = facade && bandsFollow ? 0 : -1;
        } else if (facade) {
          for (int32_t b = 1; b < 5; ++b) {
            // For a wall texture 1200, the entry 30001200 is band 2. An entry matching no offset
            // belongs to another texture and is skipped.
            if (E == id + kTmqFacadeBandOffset[b]) band = b;
          }
          if (band < 0) continue;
        } else {
          continue;
        }
        SetRepeat(params, refs[k], false);
        const int32_t r = band < 0 ? tmq_gl_BuildWalls(params, &p, faceSet, model, buffer)
                                   : tmq_gl_BuildFacadeBand(params, &p, gabledSeen, faceSet, band, model, buffer);
        if (!add(r)) return -7;
      }
    }
    // An entry's index count and first triangle are 16-bit: a larger entry
    // would be drawn cut short.
    if (drawn > 0xFFFF) return -7;
    wr_u16(EntryAt(m, k) + kEntryIndexCount, static_cast<uint16_t>(drawn));
    // The header's entry count grows only once an entry's geometry is complete.
    wr_u16(m + kDrawEntryCount, static_cast<uint16_t>(k + 1));
  }
  return 0;
}
