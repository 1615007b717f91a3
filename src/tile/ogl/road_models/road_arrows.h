// Direction arrows lying on the route slab: textured quads pointing along the
// route, the first at half the spacing from the start of each connected section
// and then one every spacing, collected in one batch and drawn through the
// model drawer after the slab.
#pragma once

#include <cstdint>

#include "tile/ogl/model/model_textures.h"
#include "tile/ogl/model/texture_ref.h"
#include "tile/ogl/road_models/road_geometry.h"

struct TmqEngine;
struct TmqGlContext;

inline constexpr int32_t kTmqArrowBufferBytes = 262144;
inline constexpr int32_t kTmqArrowBytes = 140;  // 4 vertices and 6 indices
inline constexpr uint32_t kTmqArrowCacheId = 10000003;
inline constexpr uint16_t kTmqArrowTextureId = 3;  // user texture 10,000,003
inline constexpr uint8_t kTmqArrowRequestKind = 5;
inline constexpr uint32_t kTmqArrowColourClass = 20004;

// Where the arrow picture comes from: the host's user-texture hook.
struct TmqGlArrowTextureSource {
  TmqGlUserTextureFn hook = nullptr;
  void* host = nullptr;
};

struct TmqArrowModel {
  uint8_t valid = 0;
  int16_t entryCount = 0;
  int32_t originX = 0, originY = 0;  // map units
  int32_t capacity = 0, used = 0;
  int32_t vertexCount = 0, indexCount = 0;
  int32_t vertexOffset = 0, freeEnd = 0, entryOffset = 0;
  TmqGlTexRef texture;
  int32_t width = 0, length = 0, spacing = 0;  // 16.16 metres
  uint8_t* buffer = nullptr;
};

// The arrow texture and the batch buffer. 0; -4 (recorded) without memory; the
// texture lookup's failure (the record stays not valid).
int tmq_gl_InitArrowModel(TmqGlContext* context, const TmqGlArrowTextureSource* source, int32_t originX,
                          int32_t originY, int32_t width, int32_t spacing, TmqArrowModel* record);
// The batch buffer and the arrow size of a record whose texture is filled in:
// 0, or -4 (recorded) without memory.
int tmq_gl_PrepareArrowBatch(TmqGlState* state, int32_t originX, int32_t originY, int32_t width, int32_t spacing,
                              TmqArrowModel* record);
void tmq_gl_FreeArrowModel(TmqGlContext* context, TmqArrowModel* record);

// Arrows along a polyline of scene points (relative to the record's origin). 0
// (also for fewer than 2 points); -2 null points or record; -3 a record not
// usable; -7 the batch full.
int tmq_gl_DrawRoadArrow(const TmqEngine* engine, int32_t count, const TmqScenePoint* points,
                         TmqArrowModel* record);

// One arrow quad at p, heading theta and pitch alpha (sines and cosines). 0, or
// -7 (recorded) without room for one more.
int tmq_gl_CreateTriangleArrow(TmqGlState* state, const TmqScenePoint* p, float sinAlpha, float cosAlpha,
                               float sinTheta, float cosTheta, TmqArrowModel* record);

// Draws the batch of a valid record (0 for one that is not), coloured by the
// route arrow class.
int tmq_gl_DrawArrowBatch(TmqEngine* engine, const TmqArrowModel* record);

// Colour of a style class (its fill style); grey without one.
void tmq_gl_GetClassColour(const TmqEngine* engine, uint32_t styleClass, float colour[4]);
