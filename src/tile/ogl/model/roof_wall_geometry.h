// Expansion of one face set of one part of a building into vertices (position,
// normal, texture coordinates, 16.16) and triangles of the drawable model: roofs
// from the part's triangle list, walls extruded from its outlines by the storey
// count, gable walls of pitched roofs, and walls cut into facade bands that each
// take their slice of a split facade texture.
//
// Vertices go behind the model's vertex count and indices behind its index
// count; each builder adds what it wrote to both and returns the number of
// indices written, or -7 when the model's sized room would be exceeded (nothing
// is written then).
#pragma once

#include <cstdint>

#include "tile/ogl/model/model_buffer.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/model/model_params.h"

// 16.16 helpers of the builders.
int32_t tmq_gl_FixedMul(int32_t a, int32_t b);
// Rounds to the nearest whole unit; 1.0 when that is 0 or less.
int32_t tmq_gl_FixedRoundUnit(int64_t v);

// Roof faces: face set 2 at the points' own height, face set 1 lifted to the top
// of the walls. `formatWord` is the entry's texture format.
int32_t tmq_gl_BuildRoofFaces(const TmqGlModelParams* params, const TmqGlModelPart* part, int32_t faceSet,
                              const TmqGlSourceModel* model, TmqGlModelDataBuffer* drawable, uint32_t formatWord);
// Walls of the outer (face set 4) or inner (8) outline; gable walls for the gabled kind.
int32_t tmq_gl_BuildWalls(const TmqGlModelParams* params, const TmqGlModelPart* part, int32_t faceSet,
                          const TmqGlSourceModel* model, TmqGlModelDataBuffer* drawable);
// Band 0-4 of a wall with a split facade texture; `gabledSeen` is set when a
// gabled part came before the part that uses the texture.
int32_t tmq_gl_BuildFacadeBand(const TmqGlModelParams* params, const TmqGlModelPart* part, bool gabledSeen,
                               int32_t faceSet, int32_t band, const TmqGlSourceModel* model,
                               TmqGlModelDataBuffer* drawable);
// One band of wall: from `bottom` below the outline (16.16) down a further
// `height`, the texture repeated tNumerator / tDenominator times vertically.
int32_t tmq_gl_BuildWallBand(const TmqGlModelParams* params, const TmqGlModelPart* part, int32_t faceSet,
                             const TmqGlSourceModel* model, int32_t bottom, int32_t tNumerator, int32_t height,
                             int32_t tDenominator, TmqGlModelDataBuffer* drawable);

// Planar texture coordinates of `count` vertices (32-byte records) of one face.
void tmq_gl_MapFaceTexCoords(const TmqGlModelParams* params, uint8_t* vertices, int32_t count, uint32_t formatWord);
// Coordinates laid along the face's longest edge; -7 for more than 255 vertices
// (left as they are), else 0.
int32_t tmq_gl_MapFaceTexCoordsByEdge(const TmqGlModelParams* params, uint8_t* vertices, int32_t count);
