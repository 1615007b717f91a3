// Buffer objects of the models: plain vertex and index buffers, the managed
// table of one buffer pair per model under a byte budget (pairs of models not
// drawn for 1000 frames are reused), and the model object buffer, the sorted
// list of the models placed in the current scene.
#pragma once

#include <cstdint>

#include "platform/gl.h"

struct TmqGlState;

// What the buffer operations read of a drawable model: its id, whether its
// vertices carry normals (32-byte vertices, else 20), its counts and data
// (16-bit indices), and the group key of its model object (-1 ungrouped).
struct TmqGlModelBuffersView {
  int32_t modelId;
  bool normals;
  int32_t indexCount;
  int32_t vertexCount;
  const void* indices;
  const void* vertices;
  int32_t groupKey = -1;
};

inline constexpr int kGlModelKindMesh = 2;  // the only kind that gets managed buffers
inline constexpr uint32_t kGlBufferUsed = 1u << 0;
inline constexpr int kGlBufferKindShift = 1;  // bits 1-4
inline constexpr int kGlBufferAgeShift = 5;   // bits 5-16
inline constexpr uint32_t kGlBufferAgeMask = 0xFFFu << kGlBufferAgeShift;
inline constexpr uint32_t kGlBufferReuseAge = 1000;

int tmq_gl_GetVBOId(TmqGlContext* context, const void* data, int32_t length, int32_t capacity, int32_t usage);
int tmq_gl_GetIBOId(TmqGlContext* context, const void* data, int32_t length, int32_t capacity, int32_t usage);
int tmq_gl_UpdateVBOData(TmqGlContext* context, int32_t id, int32_t offset, const void* data, int32_t length);
int tmq_gl_UpdateIBOData(TmqGlContext* context, int32_t id, int32_t offset, const void* data, int32_t length);
int tmq_gl_DeleteVBO(TmqGlContext* context, uint32_t* id);
int tmq_gl_DeleteIBO(TmqGlContext* context, uint32_t* id);

int tmq_gl_FindVBOEntry(const TmqGlContext* context, int32_t key, int kind);
int tmq_gl_GetModelVBO(TmqGlContext* context, int32_t key, int kind, const TmqGlModelBuffersView* model);
int tmq_gl_CreateVBO(TmqGlContext* context, int32_t key, int kind, int32_t vertexCapacity, int32_t indexCapacity,
                     const TmqGlModelBuffersView* model);
int tmq_gl_GetInsertVBOIdx(TmqGlContext* context, int first, int last, int32_t key);
int tmq_gl_ReuseVBOEntry(TmqGlContext* context, int32_t vertexBytes, int32_t indexBytes, int32_t key, int kind,
                         const TmqGlModelBuffersView* model);
void tmq_gl_AgeVBOEntries(TmqGlContext* context);
int tmq_gl_DeleteAllVBOs(TmqGlContext* context);

// Model object buffer.
void tmq_gl_ClearModelUse(TmqGlContext* context);
int tmq_gl_FindModel(const TmqGlContext* context, int32_t groupKey, int32_t modelId, bool ungrouped);
int tmq_gl_AddModel(TmqGlContext* context, int32_t groupKey, int16_t value, int32_t modelId, bool ungrouped);
int tmq_gl_ClearAndReplaceModel(TmqGlContext* context, int orderIndex, int32_t groupKey, int16_t value, int32_t modelId,
                                bool ungrouped);
int tmq_gl_ClearModels(TmqGlContext* context);
