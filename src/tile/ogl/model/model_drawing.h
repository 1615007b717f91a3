// Drawing of one drawable model with GL: placing it at its map position (turned
// to face the viewer for trees), lighting for packed buildings, its vertices as
// client arrays or from the model's buffer objects, and each texture entry with
// its texture, colour and blending. Both GL paths: ES 1.x fixed-point arrays and
// the matrix stack, ES 2.0 the shader program.
#pragma once

#include <cstdint>

#include "platform/gl.h"
#include "tile/ogl/model/texture_ref.h"

// Entry word marking a translucent layer drawn slightly above the model.
inline constexpr uint32_t kTmqEntryTranslucentLayer = 7;
// Model class of trees: turned with the map so that their billboards face the viewer.
inline constexpr int32_t kTmqTreeModelClass = 12;

void tmq_gl_SetModelTransform(TmqGlContext* context, int32_t mapX, int32_t mapY, int32_t modelClass);
void tmq_gl_EndModelTransform(TmqGlContext* context);
void tmq_gl_BeginModelLighting(TmqGlContext* context);
void tmq_gl_EndModelLighting(TmqGlContext* context);
// Lighting of a packed model whose positions the caller hands GL in the scene
// camera's frame: with the lighting option 1 the light is switched on and the
// model's normals (client memory) go to GL; true then, and the caller ends it
// with tmq_gl_EndSceneModelLighting. False, and nothing changed, otherwise.
bool tmq_gl_BeginSceneModelLighting(TmqGlContext* context, const uint8_t* model);
// Whether tmq_gl_BeginSceneModelLighting lights `model` (nothing changed).
bool tmq_gl_SceneModelLit(const TmqGlState* state, const uint8_t* model);
void tmq_gl_EndSceneModelLighting(TmqGlContext* context);
// Vertex arrays of `model` (a drawable model) on, from the buffer objects of the
// model object slot when buffer objects are on and they can be had.
void tmq_gl_SetModelArrays(TmqGlContext* context, int32_t slot, const uint8_t* model);
void tmq_gl_ResetModelArrays(TmqGlContext* context);
// White for textured drawing, else the GL state's current colour.
void tmq_gl_SetModelColour(TmqGlContext* context, bool untextured);
// Colour of translucent layers (the built-in grey until the map style gives one).
void tmq_gl_SetLayerColour(TmqGlContext* context);
// The colour of what is drawn next, from 8-bit red, green, blue and alpha.
void tmq_gl_SetDrawColour(TmqGlContext* context, const uint8_t colour[4]);
// Positions of what is drawn next: three values of `type` (a standard enumerant) a
// vertex, `stride` bytes apart, at `positions` (an offset when a buffer is bound).
void tmq_gl_SetPositionArray(TmqGlContext* context, uint32_t type, int32_t stride, const void* positions);
// The position array of tmq_gl_SetPositionArray off again.
void tmq_gl_ResetPositionArray(TmqGlContext* context);
// An in-memory batch of the model vertex and entry layout (route slab, road arrows).
struct TmqGlModelBatch {
  int32_t entryCount = 0;
  const uint8_t* vertices = nullptr;  // 32 bytes each: x, y, z (16.16) at 0, s, t at 24
  const uint16_t* indices = nullptr;
  const uint8_t* entries = nullptr;  // 16 bytes each: index count at 8, first triangle at 10
};
// Lift of a batch above the ground on the shader path, under the caller's own
// (so the arrows stay above the slab there as well).
inline constexpr float kTmqBatchLiftEs2 = 0.3f;
// Draws a batch at a map point: entries with a texture in their ref (below 32)
// white and textured, the others untextured in the given colour. 0, or -2.
int tmq_gl_DrawBatchAtPoint(TmqGlContext* context, int32_t mapX, int32_t mapY, float liftZ, float red, float green,
                            float blue, float alpha, const TmqGlTexRef* refs, const TmqGlModelBatch* batch);

// Draws every entry with a nonzero index count; refs holds 32 references. 0, or -2
// without context, state or model.
int tmq_gl_DrawModel(TmqGlContext* context, int32_t slot, const TmqGlTexRef* refs, const uint8_t* model);
