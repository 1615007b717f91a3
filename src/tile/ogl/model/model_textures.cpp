/*
 * Turns texture ids, host pictures and images embedded in landmark models into texture references
 * for drawing. Map textures go through a mip-map table to a level id, which is looked up in the
 * texture manager before the image block is held, checked and uploaded; facades may be uploaded as
 * five bands. Held blocks must be given back on every path, and only after the upload, because the
 * pixels are read straight from them. Host pictures may also replace the contents of a kept
 * texture. When the manager has no room, the reference keeps texture 0 and the call still
 * succeeds, so the model is drawn untextured.
 */
#include "tile/ogl/model/model_textures.h"

#include <algorithm>
#include <cstdint>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/core/gl_textures.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/model/model_pack.h"
#include "tile/ogl/texture/ui_textures.h"

namespace {

constexpr const char* kSource = "tmq_gl_RenderModel";
constexpr int32_t kHighestLevel = 3;
constexpr int32_t kBands = 5;
constexpr int kFormatBits = 7;
// Band b of a cut facade: first storey row and storeys, counted in wall tile heights.
constexpr int32_t kBandFirstTile[kBands] = {4, 8, 2, 1, 0};
// With 32-pixel tiles the bands take rows 128-255, 256-319, 64-127, 32-63 and 0-31. Together they
// cover ten tiles of the image without overlap.
constexpr int32_t kBandTiles[kBands] = {4, 2, 2, 1, 1};

// Checked view of an image block. The pixels point into the block itself, so the view must not be
// used after the block is given back.
struct Image {
  int32_t id = 0;
  uint32_t format = 0, byteSize = 0;
  const uint8_t* pixels = nullptr;
  int32_t rowBytes = 0;
};

int32_t BytesPerPixel(uint32_t kind) { return kind == kTmqTexelRgba8888 ? 4 : kind == kTmqTexelRgb565 ? 2 : 3; }

// Reads a texture image block; false when its pixels do not fit the block or its size.
bool ReadImage(ByteSpan b, Image* out) {
  if (!b.has(0, kImagePixels)) return false;
  out->id = b.i32(kImageId);
  out->format = b.u32(kImageFormat);
  out->byteSize = b.u32(kImageByteSize);
  const uint32_t kind = tmq_gl_TexFormatKind(out->format);
  // Kinds above the last known one are refused here, since BytesPerPixel would count them as 3
  // bytes.
  if (kind > kTmqTexelRgb565) return false;
  out->rowBytes = tmq_gl_TexFormatWidth(out->format) * BytesPerPixel(kind);
  // The multiplication is done in 64 bits. A 256 by 256 image of 4-byte pixels needs 262144 bytes,
  // and both the stated size and the block must hold them.
  const int64_t needed = int64_t{out->rowBytes} * tmq_gl_TexFormatHeight(out->format);
  if (needed > out->byteSize || !b.has(kImagePixels, out->byteSize)) return false;
  out->pixels = b.data + kImagePixels;
  return true;
}

uint32_t MipFilter(int32_t mode) {
  switch (mode) {
    case 0:
      return gl_enum::kNearest;
    case 1:
      return gl_enum::kLinear;
    case 2:
      return gl_enum::kNearestMipmapNearest;
    case 3:
      return gl_enum::kLinearMipmapNearest;
    case 4:
      return gl_enum::kNearestMipmapLinear;
    default:
      return gl_enum::kLinearMipmapLinear;
  }
}

TmqGlTexRequest Settings(TmqGlContext* c, int32_t modelClass, bool mipmapped, const TmqGlImageDesc* image) {
  const int32_t mode = c->state->control.mipmapMode;
  TmqGlTexRequest r;
  // Without mip-maps the minification filter must not name a mip-map mode, so modes from 2 upward
  // fall back to nearest here.
  const uint32_t minFilter = mipmapped ? MipFilter(mode) : mode == 1 ? gl_enum::kLinear : gl_enum::kNearest;
  r.minFilter = static_cast<int32_t>(gl::Enum(c, minFilter));
  r.magFilter = static_cast<int32_t>(gl::Enum(c, mode == 0 ? gl_enum::kNearest : gl_enum::kLinear));
  // The clamped model class gets clamp to edge on both axes; for the others -1 is passed in place
  // of a wrap mode.
  const int32_t wrap =
      modelClass == kTmqClampedModelClass ? static_cast<int32_t>(gl::Enum(c, gl_enum::kClampToEdge)) : -1;
  r.wrapS = r.wrapT = wrap;
  r.image = image;
  return r;
}

// A texture the manager already keeps, into ref; false when it has none under the id.
// The texture is marked bound in this frame, as a new one is: the frame draws
// with it, so the manager must neither write another image into it nor evict
// it ahead of textures the frame does not use.
bool TakeCached(TmqGlContext* c, int32_t cacheId, TmqGlTexRef* ref) {
  const int i = tmq_gl_FindTextureBySource(c, cacheId);
  if (i < 0) return false;
  TmqGlTexEntry& e = c->state->textures.entries[i];
  ref->cacheId = static_cast<uint32_t>(cacheId);
  // The format word is rebuilt from the slot, as no image has been read on this path. For the same
  // reason byteSize is 0, so a cached reference does not tell the image's size.
  ref->formatWord = tmq_gl_TexFormatWord((e.flags >> kGlTexFormatShift) & 7u, e.width, e.height);
  ref->byteSize = 0;
  ref->texture = e.name;
  ++e.useCount;
  e.flags |= kGlTexBound;
  return true;
}

// Binds pixels under cacheId; the texture manager's "no room" leaves ref untextured.
int Bind(TmqGlContext* c, int32_t cacheId, uint32_t kind, int32_t width, int32_t height, const uint8_t* pixels,
         int32_t modelClass, bool mipmapped, TmqGlTexRef* ref) {
  const uint32_t size = static_cast<uint32_t>(width * BytesPerPixel(kind) * height);
  // The request built below points to this local descriptor, which therefore has to live until the
  // manager call returns.
  const TmqGlImageDesc d{cacheId, tmq_gl_PackImage(kind, width, height), size};
  *ref = {0, static_cast<uint32_t>(cacheId), tmq_gl_TexFormatWord(kind, width, height), size};
  const TmqGlTexRequest r = Settings(c, modelClass, mipmapped, &d);
  uint32_t name = 0;
  const int rc = tmq_gl_BindTexInManager(c, &r, pixels, &name);
  ref->texture = name;
  // A create failure counts as success with name 0, so packing of the model goes on. Other codes
  // reach the caller.
  return rc == TMQ_GL_CREATE_FAILED ? 0 : rc;
}

int DataFailure(TmqGlState* s, int rc, int32_t line, const char* function) {
  // A positive result from the hold callback could be taken for a band count of 1 or 5 further up,
  // so it is replaced by an error code.
  const int code = rc < 0 ? rc : TMQ_GL_BAD_VALUE;
  tmq_gl_SetError(s, code, line, function, kSource);
  return code;
}

// Holds the mip-map table of id and picks the level's texture id; 0 or a failure.
int PickLevel(TmqGlContext* c, const TmqGlTextureBlocks* b, int32_t id, int32_t level, int32_t request,
              int32_t lineHold, int32_t lineEmpty, const char* function, int32_t* levelId) {
  TmqGlState* s = c->state;
  ByteSpan table;
  const int rc = b->hold(b->context, kTmqBlockMipMapTable, id, request, &table);
  // A failed hold leaves nothing to give back. After success the table stays held, and the caller
  // gives it back; the failures below do so themselves.
  if (rc != 0) return DataFailure(s, rc, lineHold, function);
  // A table too short for its header counts as having no levels.
  const int32_t count = table.has(0, kMipLevelIds) ? table.i16(kMipLevelCount) : 0;
  if (count <= 0) {
    b->giveBack(b->context, kTmqBlockMipMapTable, id);
    tmq_gl_SetError(s, kTmqNoLevels, lineEmpty, function, kSource);
    return kTmqNoLevels;
  }
  int32_t pick = (level & kTmqLevelZeroBit) != 0 ? 0 : std::clamp(level, 0, kHighestLevel);
  // The level is limited to those the table has: a clamped level of 3 in a table of 2 levels picks
  // index 1.
  pick = std::min(pick, count - 1);
  // The stated count is not enough, since the id itself must also lie inside the block.
  if (!table.has(kMipLevelIds + 4 * int64_t{pick}, 4)) {
    b->giveBack(b->context, kTmqBlockMipMapTable, id);
    tmq_gl_SetError(s, kTmqTextureInvalid, lineEmpty, function, kSource);
    return kTmqTextureInvalid;
  }
  *levelId = table.i32(kMipLevelIds + 4 * int64_t{pick});
  return 0;
}

// Holds and reads the texture image of id; 0 or a failure (the block is given back on failure).
int HoldImage(TmqGlContext* c, const TmqGlTextureBlocks* b, int32_t id, int32_t request, int32_t line,
              const char* function, Image* image) {
  ByteSpan bytes;
  const int rc = b->hold(b->context, kTmqBlockTextureImage, id, request, &bytes);
  if (rc != 0) return DataFailure(c->state, rc, line, function);
  // On success the block remains held, because the image points into it; the caller gives it back
  // after uploading.
  if (!ReadImage(bytes, image)) {
    b->giveBack(b->context, kTmqBlockTextureImage, id);
    tmq_gl_SetError(c->state, kTmqTextureInvalid, line, function, kSource);
    return kTmqTextureInvalid;
  }
  return 0;
}

}  // namespace

int tmq_gl_GetMipMapsTexByTexId(TmqGlContext* c, const TmqGlTextureBlocks* b, int32_t textureId, int32_t modelClass,
                                int32_t level, int32_t mipmapped, int32_t request, TmqGlTexRef* ref) {
  ref->texture = 0;
  // An id below 1 means no texture, which is a success with the reference left untextured.
  if (textureId < 1) return 0;
  int32_t levelId = 0;
  if (int rc = PickLevel(c, b, textureId, level, request, 535, 546, __func__, &levelId); rc != 0) return rc;
  // The cache is searched under the level's id, not the id asked for, so textures sharing a level
  // image share one GL texture.
  if (TakeCached(c, levelId, ref)) {
    b->giveBack(b->context, kTmqBlockMipMapTable, textureId);
    return 0;
  }
  b->giveBack(b->context, kTmqBlockMipMapTable, textureId);
  Image image;
  if (int rc = HoldImage(c, b, levelId, request, 580, __func__, &image); rc != 0) return rc;
  const uint32_t kind = tmq_gl_TexFormatKind(image.format);
  const int rc = Bind(c, levelId, kind, tmq_gl_TexFormatWidth(image.format), tmq_gl_TexFormatHeight(image.format),
                      image.pixels, modelClass, mipmapped != 0, ref);
  // Bind fills the whole reference with values computed from the picture's size. The image's own
  // format word and byte size must therefore be set after it.
  ref->formatWord = image.format;
  ref->byteSize = image.byteSize;
  b->giveBack(b->context, kTmqBlockTextureImage, levelId);
  if (rc != 0) tmq_gl_SetError(c->state, rc, 686, __func__, kSource);
  return rc;
}

int tmq_gl_GetWallNewTexSpecByTexId(TmqGlContext* c, const TmqGlTextureBlocks* b, int32_t textureId, int32_t modelClass,
                                    int32_t level, int32_t mipmapped, int32_t request, TmqGlTexRef refs[5]) {
  for (int i = 0; i < kBands; ++i) refs[i].texture = 0;
  // One texture, and that untextured: the packer then makes a single entry instead of bands.
  if (textureId < 1) return 1;
  int32_t levelId = 0;
  if (int rc = PickLevel(c, b, textureId, level, request, 714, 725, __func__, &levelId); rc != 0) return rc;
  // The bands are cached under the level id plus their offsets: a level id
  // that cannot take the largest offset names no band.
  if (levelId > INT32_MAX - static_cast<int32_t>(kTmqFacadeBandOffset[kBands - 1])) {
    b->giveBack(b->context, kTmqBlockMipMapTable, textureId);
    tmq_gl_SetError(c->state, kTmqTextureInvalid, 725, __func__, kSource);
    return kTmqTextureInvalid;
  }
  // Five hits are a split facade, and one hit is taken as a texture kept whole. Two to four mean
  // an incomplete set of bands, which is reported as an error rather than completed.
  int cached = 0;
  for (int i = 0; i < kBands; ++i)
    if (TakeCached(c, levelId + static_cast<int32_t>(kTmqFacadeBandOffset[i]), &refs[i])) ++cached;
  b->giveBack(b->context, kTmqBlockMipMapTable, textureId);
  if (cached == kBands) return 5;
  if (cached == 1) return 1;
  if (cached != 0) {
    tmq_gl_SetError(c->state, TMQ_GL_BAD_VALUE, 772, __func__, kSource);
    return TMQ_GL_BAD_VALUE;
  }
  Image image;
  if (int rc = HoldImage(c, b, levelId, request, 781, __func__, &image); rc != 0) return rc;
  const uint32_t kind = tmq_gl_TexFormatKind(image.format);
  const int32_t width = tmq_gl_TexFormatWidth(image.format), height = tmq_gl_TexFormatHeight(image.format);
  const int32_t tile = c->state->tiling.repeat[3];
  // An image 320 rows high with 32-pixel tiles has 10 storeys. A tile height of 0 or less gives 0
  // storeys, so the image is uploaded whole.
  const int32_t storeys = tile > 0 ? height / tile : 0;
  int result = 1;
  if (storeys >= kTmqFacadeBandStoreys) {
    result = 5;
    // The first failing band ends the loop by replacing the result. A band for which the manager
    // has no room is no failure and the loop goes on.
    for (int i = 0; i < kBands && result == 5; ++i) {
      const uint8_t* rows = image.pixels + int64_t{image.rowBytes} * kBandFirstTile[i] * tile;
      const int rc = Bind(c, levelId + static_cast<int32_t>(kTmqFacadeBandOffset[i]), kind, width, kBandTiles[i] * tile,
                          rows, modelClass, mipmapped != 0, &refs[i]);
      if (rc != 0) result = rc;
    }
  } else {
    const int rc = Bind(c, levelId, kind, width, height, image.pixels, modelClass, mipmapped != 0, &refs[0]);
    if (rc != 0) result = rc;
  }
  // Reached after success and failure alike, once the rows are no longer read.
  b->giveBack(b->context, kTmqBlockTextureImage, levelId);
  return result;
}

namespace {

// One source for the whole process, not one for each GL context; null until
// tmq_gl_SetHostTextureSource is called.
TmqGlHostTextureFn g_hostTexture = nullptr;

// A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Tests a picture from the host before its pixels are used. The kind is tested first, as the byte
// count depends on it, and the side limit bounds the size computed later for the upload.
bool AcceptablePicture(const TmqGlUIImage& p) {
  if (p.kind > kTmqTexelRgb565 || p.pixels == nullptr) return false;
  if (p.width > kTmqUserTextureMaxSide || p.height > kTmqUserTextureMaxSide) return false;
  if (!PowerOfTwo(p.width) || !PowerOfTwo(p.height)) return false;
  return int64_t{p.bytes} >= int64_t{p.width} * p.height * BytesPerPixel(p.kind);
}

}  // namespace

void tmq_gl_SetHostTextureSource(TmqGlHostTextureFn source) { g_hostTexture = source; }

int tmq_gl_HostTexture(const TmqGlUserTexRequest* request, TmqGlUIImage* picture) {
  // Without a source the result is -1 and the picture is left untouched.
  return g_hostTexture != nullptr ? g_hostTexture(request, picture) : -1;
}

int tmq_gl_GetUserTextureId(TmqGlContext* c, TmqGlUserTextureFn hook, void* host, TmqGlUserTexRequest* request,
                            TmqGlTexRef* ref) {
  ref->texture = 0;
  request->cached = 0;
  // The base moves host texture ids into their own range of cache ids.
  request->cacheId = kTmqUserTextureBase + request->textureId;
  const int32_t cacheId = static_cast<int32_t>(request->cacheId);
  const int slot = tmq_gl_FindTextureBySource(c, cacheId);
  TmqGlUIImage picture{};
  if (slot < 0) {
    // With nothing kept under the id there is no picture to fall back on, so a missing or unusable
    // one refuses the request.
    if (hook == nullptr || hook(host, request, &picture) != 0 || !AcceptablePicture(picture))
      return kTmqUserTextureRefused;
  } else {
    // Set before the hook runs, so that the host can see that a texture is already kept. The hook
    // is asked even then, as it may bring a newer picture.
    request->cached = 1;
    const TmqGlTexEntry& e = c->state->textures.entries[slot];
    const bool slotRgba = ((e.flags >> kGlTexFormatShift) & 7u) == kTmqTexelRgba8888;
    // Kept as it is: no new picture, already refreshed in this frame, or a picture of another shape.
    if (hook == nullptr || hook(host, request, &picture) != 0 || (e.flags & kGlTexBound) != 0 ||
        !AcceptablePicture(picture) || (picture.kind == kTmqTexelRgba8888) != slotRgba || picture.width != e.width ||
        picture.height != e.height) {
      // The slot was found above, so this lookup only fills the reference and marks the texture as
      // used in this frame.
      TakeCached(c, cacheId, ref);
      return 0;
    }
  }
  const uint32_t kind = picture.kind;
  const uint32_t size = static_cast<uint32_t>(picture.width * picture.height * BytesPerPixel(kind));
  *ref = {0, request->cacheId, tmq_gl_TexFormatWord(kind, picture.width, picture.height), size};
  const TmqGlImageDesc d{cacheId, tmq_gl_PackImage(kind, picture.width, picture.height), size};
  const TmqGlTexRequest r = Settings(c, request->modelClass, true, &d);
  int rc;
  if (slot < 0) {
    uint32_t name = 0;
    rc = tmq_gl_BindTexInManager(c, &r, picture.pixels, &name);
    ref->texture = name;
  } else {
    rc = tmq_gl_UpdateTexture(c, slot, &r, picture.pixels);
    // An update writes into the existing slot, whose GL name is then reused. After a failed update
    // the reference keeps texture 0.
    if (rc == 0) ref->texture = c->state->textures.entries[slot].name;
  }
  if (rc == 0 || rc == TMQ_GL_CREATE_FAILED) return 0;
  tmq_gl_SetError(c->state, rc, 486, __func__, kSource);
  return rc;
}

// Fetches the texture of an image stored inside the landmark model itself. Nothing is held or
// given back here; the model's bytes must stay valid until the call returns.
int tmq_gl_GetLandMarkTexture(TmqGlContext* c, int32_t offset, ByteSpan model, int32_t modelClass, TmqGlTexRef* ref) {
  ref->texture = 0;
  if (offset < 0) return 0;
  const ByteSpan record = model.sub(offset, kLandmarkImageSet2 + 4);
  if (record.size == 0) {
    tmq_gl_SetError(c->state, kTmqTextureInvalid, 1079, __func__, kSource);
    return kTmqTextureInvalid;
  }
  if (record.i16(kLandmarkImageCount) <= 0) return 0;
  const int32_t second = record.i32(kLandmarkImageSet2);
  // The second image is used only with model set 2 and when its offset is not negative; otherwise
  // the first one is taken.
  const int32_t at = c->state->control.modelSet == 2 && second >= 0 ? second : record.i32(kLandmarkImageSet1);
  Image image;
  if (at < 0 || !ReadImage(model.sub(at, static_cast<int64_t>(model.size) - at), &image)) {
    tmq_gl_SetError(c->state, kTmqTextureInvalid, 1079, __func__, kSource);
    return kTmqTextureInvalid;
  }
  // The cache id is stored in the image, so the image has to be read before the cache can be
  // searched.
  if (TakeCached(c, image.id, ref)) return 0;
  const int rc = Bind(c, image.id, tmq_gl_TexFormatKind(image.format), tmq_gl_TexFormatWidth(image.format),
                      tmq_gl_TexFormatHeight(image.format), image.pixels, modelClass, false, ref);
  ref->formatWord = image.format;
  ref->byteSize = image.byteSize;
  if (rc != 0) tmq_gl_SetError(c->state, rc, 1079, __func__, kSource);
  return rc;
}
