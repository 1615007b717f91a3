// The plus-block layers of the GL map (layer code '+'): detailed 3-D road
// geometry of road surfaces, raised areas and point objects. The per-feature
// dispatcher derives a style key from the feature's class and record, finds
// the style and hands the feature to the area builder, the line builder or
// the point-quad builder; point objects become textured squares 3 m wide,
// turned by their heading. The lane markings of a road follow its surface:
// lines laid across the road at the positions of its marking entries, along
// the edges of the surface's mesh.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

struct TmqDalCell;
struct TmqTileFeatureQuery;
struct TmqTileRenderer;

// Group kinds of the plus-block records.
inline constexpr int kGlPlusArea = 31;
inline constexpr int kGlPlusRoad = 32;
inline constexpr int kGlPlusPoint = 33;

inline constexpr int TMQ_GL_PLUS_NO_STYLE = 1;  // the feature is left out
inline constexpr uint32_t kGlPointQuadBytes = 104;

// The style key of a plus-block feature (class, record code word, part 2).
uint32_t tmq_gl_PlusStyleKey(int32_t featureClass, uint32_t recordCode, const uint8_t* part2, int64_t part2Bytes);

// The dispatcher: 0, 1 when no style matches, or the answer of the builder it
// hands the feature to.
int tmq_gl_BuildPlusFeature(TmqTileFeatureQuery* visit, TmqTileRenderer* renderer, TmqDalCell* cursor);
// A point object as a square of two triangles at the height of its level: 0,
// -1 bad record, -7 no room, 0x80041002 too many points.
int tmq_gl_BuildPointQuad(TmqTileFeatureQuery* visit, TmqTileRenderer* renderer, TmqDalCell* cursor);
// The lane markings of the road the line builder just built (its lane data in
// the build's scratch), one line a marking entry of part 2 from
// `firstMarking` on: 0, or -7 when the lane store is too small or the layer is
// full.
int tmq_gl_BuildLaneMarkings(TmqTileFeatureQuery* visit, TmqTileRenderer* renderer, TmqDalCell* cursor,
                             ByteSpan header, ByteSpan part2, int32_t firstMarking);
// The style key of a marking entry (its two first words).
uint32_t tmq_gl_LaneMarkingKey(uint32_t word0, uint32_t word1);
// The fraction across the road, from the edge point towards the mirrored edge,
// of a marking at point j of n: the marking's start and end positions and the
// road's end widths (part-2 units), the road's end extents, the width at each
// point and the share t of the road's length up to j.
float tmq_gl_LaneMarkingFraction(int32_t j, int32_t n, int32_t startPosition, int32_t endPosition,
                                 int32_t startWidth, int32_t endWidth, const float extents[2], const float* widths,
                                 float t);
