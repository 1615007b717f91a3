// The model data buffer of the GL state: the drawable model of the building
// being drawn, placed in a fixed 32 KB buffer or, when larger, in a heap buffer
// grown in 32 KB steps that lives until the end of the 3-D city frame. Sizing
// counts the texture entries, vertices and indices a source model expands into.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tile/ogl/model/model_format.h"
#include "tile/ogl/model/model_params.h"

inline constexpr uint32_t kTmqModelFixedBufferSize = 32768;
// Texture entries a model may have (the drawing's array of texture references).
inline constexpr int32_t kTmqModelMaxEntries = 32;
// Vertices a model may have: its indices are 16-bit.
inline constexpr int32_t kTmqModelMaxVertices = 65536;

// Failures are recorded with the operation, line and source file, as the GL
// state's error record keeps them.
struct TmqGlModelErrorSink {
  void* context = nullptr;
  void (*record)(void* context, int32_t code, int32_t line, const char* function, const char* file) = nullptr;
  void operator()(int32_t code, int32_t line, const char* function) const;
};

struct TmqGlModelDataBuffer {
  uint32_t heapCapacity = 0;
  uint32_t currentSize = 0;
  uint32_t clearedWord = 0;
  uint8_t* current = nullptr;  // the current drawable model
  uint8_t* heap = nullptr;
  // Where the heap buffer comes from (the data engine's heap); null: the C heap.
  void* allocContext = nullptr;
  void* (*allocate)(void* context, size_t size) = nullptr;
  void (*release)(void* context, void* block) = nullptr;
  // Room of the current model, from its sizing.
  int32_t entryRoom = 0, vertexRoom = 0, indexRoom = 0;
  uint8_t fixed[kTmqModelFixedBufferSize] = {};
};

// What a source model expands into.
struct TmqGlModelSizing {
  int32_t entries = 0;
  int64_t vertices = 0, indices = 0;
  int64_t bytes = 0;
};

// Whether texture t is used for the outer walls of a part not of the gabled kind
// (such a texture is split into facade bands when the facade switch is on).
bool tmq_gl_TextureOnPlainWalls(const TmqGlSourceModel* model, int32_t textureId);
void tmq_gl_SizeNModel(const TmqGlModelParams* params, const TmqGlSourceModel* model, TmqGlModelSizing* sizing);

// Sizes and places the drawable model of `model` and writes its header.
// 0; -7 more than 32 entries or 65,536 vertices; -4 no buffer.
int tmq_gl_InitNModelDataBuffer(TmqGlModelDataBuffer* buffer, const TmqGlModelParams* params,
                                const TmqGlSourceModel* model, const TmqGlModelErrorSink& errors);
// The current model's entry, index and vertex counts back to 0.
void tmq_gl_ResetModelData(TmqGlModelDataBuffer* buffer);
// As reset, then the heap buffer freed and both buffers forgotten.
void tmq_gl_ReleaseModelData(TmqGlModelDataBuffer* buffer);

// Header fields of a drawable model.
inline int32_t tmq_gl_ModelEntryCount(const uint8_t* m) { return rd_u16(m + kDrawEntryCount); }
inline int32_t tmq_gl_ModelIndexCount(const uint8_t* m) { return rd_i32(m + kDrawIndexCount); }
inline int32_t tmq_gl_ModelVertexCount(const uint8_t* m) { return rd_i32(m + kDrawVertexCount); }
