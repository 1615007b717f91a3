// Packing of a building's source model into the drawable model of the model data
// buffer: one texture entry a texture (five for a facade texture split in bands),
// then for each entry the face sets of every part that use its texture.
#pragma once

#include <cstdint>

#include "tile/ogl/model/model_buffer.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/model/model_params.h"
#include "tile/ogl/model/texture_ref.h"

// Cache-id offsets of the bands 1-4 of a split facade texture (band 0 keeps the id).
inline constexpr uint32_t kTmqFacadeBandOffset[5] = {0, 20000000, 30000000, 40000000, 50000000};

// Where the textures of a model come from (the GL texture manager and the map
// data): a mip-mapped texture into one reference (0 or a negative code), or a
// facade texture into five (5 split in bands, 1 one texture, or a negative code).
struct TmqGlModelTextureSource {
  void* context = nullptr;
  int (*mipMapped)(void* context, int32_t textureId, int32_t modelClass, int32_t level, int32_t mipmapped,
                   int32_t request, TmqGlTexRef* ref) = nullptr;
  int (*facade)(void* context, int32_t textureId, int32_t modelClass, int32_t level, int32_t mipmapped, int32_t request,
                TmqGlTexRef refs[5]) = nullptr;
};

struct TmqGlModelPackContext {
  TmqGlModelDataBuffer* buffer = nullptr;
  TmqGlModelParams* params = nullptr;  // its repeat units are set for each entry
  TmqGlModelTextureSource textures;
  TmqGlModelErrorSink errors;
};

// Builds the drawable model of `model` in the context's buffer and fills
// refs[0 .. *entryCount - 1] (room for kTmqModelMaxEntries), one an entry. 0, or
// -2 missing argument, -4 / -7 from the sizing, -7 a build past the sized room or
// an entry of more indices than its 16-bit count holds,
// -1 an inconsistent facade texture, or the texture source's failure.
int tmq_gl_PackNModelData(TmqGlModelPackContext* context, const TmqGlSourceModel* model, TmqGlTexRef* refs,
                          int32_t* entryCount);
