// The operations on the GL layer records of a cell-mesh group: clear, copy,
// acquire for a cell, upload into buffer objects, and delete. All run on the
// UI thread; workers only fill the copy carried by their request.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/gl_layer.h"

struct TmqGlContext;
struct TmqGlState;
struct TmqTileRenderer;

inline constexpr int32_t kGlStencilLayeringScale = 4777;  // largest scale drawn level by level

// Zeroes the record and its batch storage, keeping the storage and its
// capacity; answers the capacity.
uint8_t tmq_gl_ClearLayerRecord(TmqGlLayer* record);
// Copies the source into the target, keeping the target's batch storage; at
// most the target's capacity of batches are taken. List pointers still point
// into the source's pool blocks.
void tmq_gl_CopyLayerRecord(TmqGlLayer* target, const TmqGlLayer* source);
// Deletes the buffer objects of the first count records and clears them: 0, or
// -2 without a context or records.
int tmq_gl_DeleteLayerBuffers(TmqGlContext* context, TmqGlLayer* records, int32_t count);
// Metres per pixel the meshes of the GL state's view are built for (a tilted
// view's are those of the ground under its centre).
void tmq_gl_LayerResolution(const TmqGlState* state, double out[2]);
// Finds or assigns the record of a cell for the current view scale, a flat and a
// tilted view's apart (a record keeps the resolution it was built for): 0, or -1
// when every record is wanted in this frame. A live-road record older than the
// expiry age stays wanted while a second record for the cell is assigned.
int tmq_gl_AcquireLayerRecord(TmqTileRenderer* renderer, TmqGlContext* context, TmqGlState* state, TmqGlLayer* records,
                              int32_t count, uint32_t key, uint32_t group);
// Uploads vertices, ground list and batch lists into static buffer objects;
// a record without vertices uploads nothing. 0.
int tmq_gl_UploadLayerBuffers(TmqGlContext* context, TmqGlLayer* record);
