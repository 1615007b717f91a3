// The line geometry of a GL layer record: how the triangles that the GL line
// mesh builder made for one line feature are distributed over the layer's
// batches. Line bodies and caps go into the batch of the feature's upper
// level; the cap at the lower end of a ramp goes into the border list of the
// lower level's batch as well; raised lines of layers drawn level by level
// get a second copy laid at height 0 into the ground list.
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"
#include "tile/ogl/scene/gl_layer.h"

struct TmqGlLayerVisit;
struct TmqGlWindowScratch;

// The build context of a layer record build, handed to every feature builder.
struct TmqGlBuildContext {
  uint32_t* bytesUsed;  // of the layer block: vertices x 20 + indices x 4 + the line-end set at the start
  TmqGlLayer* layer;
  int32_t* endSetCapacity;
  int32_t* endSetCount;
  int32_t* styleIndex;  // written for the current record by the class callback
  // The build's own point and outline scratch (area and plus-block builds;
  // builds on different tile workers never share one).
  TmqGlWindowScratch* scratch = nullptr;
  // The layer walk running the build: the area and plus-block builders hand
  // their line records to its line builder.
  TmqGlLayerVisit* visit = nullptr;
};

// What the GL line mesh builder made of one line: vertices already written
// behind the layer's vertices, 16-bit triangle indices (the start cap's first,
// the end cap's last), and the counts of each cap.
struct TmqGlLineMesh {
  int32_t vertexCount;
  int32_t indexCount;
  const uint16_t* indices;
  int32_t startCapIndices, startCapVertices;
  int32_t endCapIndices, endCapVertices;
};

// The feature the mesh belongs to.
struct TmqGlLineFeature {
  const void* style;  // the batch style record
  uint16_t featureClass;
  int8_t upperLevel, lowerLevel;  // multiples of ten
  int transition;                 // 0 flat, 1 rising, 2 falling
  uint8_t kind;                   // batch kind flags
  bool hasBorder;
  bool classStyleWidth;  // an outline drawn with a class-style width: no ground copy
};

inline constexpr int TMQ_GL_LAYER_FULL = -7;

// Copies the float points of an outline drawn with a class-style width,
// keeping the first and the last point and every point at least half the
// width away from the point kept before it: the number of points kept.
int32_t tmq_gl_ThinOutlinePoints(const TmqGlFloatPoint* points, int32_t count, float width, TmqGlFloatPoint* out);
// Enters both ends of a line into the line-end set of the build: an end that
// another line of the same style already has gets no cap.
void tmq_gl_MarkLineCaps(TmqGlBuildContext* context, const void* firstPoint, const void* lastPoint, int32_t styleIndex,
                         bool* startCap, bool* endCap);

// The level group of the ground list that a lower level belongs to.
int tmq_gl_GroundLevelGroup(int8_t lowerLevel);
// Inserts n entries at the front of level group g of the ground list, which
// grows downward: the higher groups lie in front of g and move down with the
// list's start, the lower groups behind it keep their place, so their starts
// (counted from the list's start) grow by n. An empty list starts at the
// border list of the last batch. Answers the first new entry.
uint32_t* tmq_gl_OpenGroundGroup(TmqGlLayer* layer, int g, int32_t n);
// Adds the mesh to the layer: 0, or -7 when the layer block or the batch table
// is full (batches, lists and vertex count then stay as they were).
int tmq_gl_AddLineMeshToLayer(TmqGlBuildContext* context, const TmqGlLineMesh* mesh, const TmqGlLineFeature* feature);
