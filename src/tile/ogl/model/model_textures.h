// Where the textures of a building model come from and under which cache id
// the texture manager keeps them: the mip-map levels of building textures in
// the map data, and facade textures cut into five storey bands. Each fills a
// texture reference that the model drawing binds.
//
// The mip-map tables and texture images are outside input: every level, size
// and row range is checked against the block before pixels reach GL.
#pragma once

#include <cstdint>

#include "platform/gl.h"
#include "tile/ogl/model/texture_ref.h"
#include "util/byte_io.h"

// 3-D block kinds of the data engine.
inline constexpr int32_t kTmqBlockTextureImage = 3;
inline constexpr int32_t kTmqBlockMipMapTable = 5;
// Mip-map table: level count, then one texture id a level.
inline constexpr int64_t kMipLevelCount = 4;
inline constexpr int64_t kMipLevelIds = 8;
// Texture image: id, format word, byte size, pixels.
inline constexpr int64_t kImageId = 0;
inline constexpr int64_t kImageFormat = 4;
inline constexpr int64_t kImageByteSize = 8;
inline constexpr int64_t kImagePixels = 12;
// A level argument with this bit asks for level 0.
inline constexpr int32_t kTmqLevelZeroBit = 1 << 15;
// Results besides 0 and the data engine's codes.
inline constexpr int32_t kTmqNoLevels = -5;
inline constexpr int32_t kTmqTextureInvalid = -10;
// Storeys from which a facade image is cut into bands.
inline constexpr int32_t kTmqFacadeBandStoreys = 10;

// The map data's texture blocks, held and given back through the data engine.
struct TmqGlTextureBlocks {
  void* context = nullptr;
  // Block `kind` of `id`: 0 with its bytes (empty: no data), or a data-engine code.
  int (*hold)(void* context, int32_t kind, int32_t id, int32_t request, ByteSpan* bytes) = nullptr;
  void (*giveBack)(void* context, int32_t kind, int32_t id) = nullptr;
};

// Textures the host supplies for trees and some landmark classes, kept under
// 10,000,000 + their texture id.
inline constexpr uint32_t kTmqUserTextureBase = 10000000;
inline constexpr int32_t kTmqUserTextureMaxSide = 512;
inline constexpr int32_t kTmqUserTextureRefused = -3;
struct TmqGlUserTexRequest {
  uint8_t kind = 3;  // 2 a model of layer class 10, 3 other models and trees
  uint8_t zero = 0;
  uint8_t cached = 0;  // set here: the cache id was already in the texture manager
  uint16_t modelClass = 0;
  uint16_t textureId = 0;
  uint32_t cacheId = 0;  // set here
};
struct TmqGlUIImage;
// The host's picture for a request: 0 and the picture filled, or a failure.
using TmqGlUserTextureFn = int (*)(void* host, const TmqGlUserTexRequest* request, TmqGlUIImage* picture);
// A user texture into ref: 0; -3 when the host has no acceptable picture (a
// failure, a kind above 2, a side above 512 or not a power of two, fewer pixel
// bytes than its size); other codes of the texture manager.
int tmq_gl_GetUserTextureId(TmqGlContext* context, TmqGlUserTextureFn hook, void* host, TmqGlUserTexRequest* request,
                            TmqGlTexRef* ref);
// The host's user-texture hook as the GL facade offers it: 0 and the picture
// filled, -1 when the host set no hook, or the hook's failure.
using TmqGlHostTextureFn = int (*)(const TmqGlUserTexRequest* request, TmqGlUIImage* picture);
void tmq_gl_SetHostTextureSource(TmqGlHostTextureFn source);
int tmq_gl_HostTexture(const TmqGlUserTexRequest* request, TmqGlUIImage* picture);

// Landmark texture record inside a drawable landmark or tree model: image count,
// offsets of the images of 3-D model sets 1 and 2 (negative: none).
inline constexpr int64_t kLandmarkImageCount = 4;
inline constexpr int64_t kLandmarkImageSet1 = 8;
inline constexpr int64_t kLandmarkImageSet2 = 12;
// The image of the texture record at `offset` of a landmark model into ref: 0
// (also without a record or image, and when the texture manager has no room),
// -10 a record or image outside the model, or a code of the texture manager.
int tmq_gl_GetLandMarkTexture(TmqGlContext* context, int32_t offset, ByteSpan model, int32_t modelClass,
                              TmqGlTexRef* ref);

// The level's texture of `textureId` into ref: 0 (also for id 0, and when the
// texture manager has no room: the entry is drawn untextured), or a negative code.
int tmq_gl_GetMipMapsTexByTexId(TmqGlContext* context, const TmqGlTextureBlocks* blocks, int32_t textureId,
                                int32_t modelClass, int32_t level, int32_t mipmapped, int32_t request,
                                TmqGlTexRef* ref);
// A facade texture into five refs: 5 cut in bands, 1 one texture, or a negative code.
int tmq_gl_GetWallNewTexSpecByTexId(TmqGlContext* context, const TmqGlTextureBlocks* blocks, int32_t textureId,
                                    int32_t modelClass, int32_t level, int32_t mipmapped, int32_t request,
                                    TmqGlTexRef refs[5]);
