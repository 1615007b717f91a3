// Preparation of the wide lines of the GL map: the line-width set-up that
// turns a drawing rule and the view into widths and lengths in metres for the
// GL line mesh builder, and the point converter that turns a feature's map
// points into raised float points relative to a mesh origin.
#pragma once

#include <cstdint>

#include "tile/ogl/geometry/float_point.h"

struct TmqDalCell;
struct TmqDrawRule;
struct TmqLineStyle;
struct TmqTileRenderer;
struct TmqTileView;

// Widths in metres of a line (filled by the set-up, read by the mesh builder).
struct TmqGlLineParams {
  float firstEndLength;   // end pieces at the line start
  float secondEndLength;  // end pieces at the line end
  float repeatAcross;     // texture repeat of the second direction
  float repeatAlong;      // texture repeat along the line
  float width;
  float joinStep;  // step of round joins
};

// The view flag of builds whose widths are in metres (plus-block layers).
inline constexpr uint32_t kViewMetricWidths = 1u << 28;

// Wrap masks of the set-up.
inline constexpr int kGlLineClamped = 0;
inline constexpr int kGlLineRepeats = 2;
inline constexpr int kGlLineRepeatsMetric = 6;
inline constexpr int kGlLineNoStyle = -1;

// Fills params for the rule in the view: the wrap mask, or -1 when the rule's
// fill style does not exist. The caches hold the style records between calls
// for the same rule (null the first time). widthOverride: 0 none, else the
// pixel length of the repeat. Width and join step are kept when both are set
// and the fill style is an image pattern (kind 6).
int tmq_gl_GetLineStyleParams(TmqTileRenderer* renderer, const TmqTileView* view, const TmqDrawRule* rule,
                              int32_t widthOverride, const TmqLineStyle** fillCache, const TmqLineStyle** borderCache,
                              TmqGlLineParams* params);

// Where the points of a feature come from: 8-byte map points (no source or
// record kind 32), 4-byte pairs relative to a cell (decoded by the cell), or,
// for record kind 50, 4-byte pairs inside a rectangle at a level.
struct TmqGlPointSource {
  int32_t recordKind;
  const TmqDalCell* cell;
  int32_t level;
  int32_t rect[4];  // x0, y0, x1, y1 of kind 50
};
inline constexpr int32_t kGlPointsMapKind = 32;
inline constexpr int32_t kGlPointsLevelKind = 50;

// Transition modes of a line between two height levels.
inline constexpr int kGlFlat = 0;
inline constexpr int kGlRising = 1;
inline constexpr int kGlFalling = 2;

// Height in metres of a height level (tenths of a storey).
float tmq_gl_LevelHeight(const TmqTileRenderer* renderer, int8_t level);

// Converts count points into float points at *cursor + 1 onward; on return
// *cursor is the first point of the result (one element earlier when a point
// was put in front; a point may also be added behind the last: the caller
// leaves room for one point on either side). Points closer than the threshold
// are dropped. endWidths (w0, w1, then one width per output point) and
// endDirections (two angles) describe cut line ends; either may be null.
// Answers the number of points.
int32_t tmq_gl_MakeElevatedPoints(const TmqTileRenderer* renderer, const TmqGlPointSource* source, const void* points,
                                  int32_t count, int transition, float threshold, double originX, double originY,
                                  const int8_t levels[2], TmqGlFloatPoint** cursor, float* endWidths,
                                  float* endDirections);
// Turns the end direction onto the side of the segment a -> b and cuts the
// width to the part across the segment: the new width; offset receives the
// shift along the segment.
float tmq_gl_CutLineEnd(const TmqGlFloatPoint segment[2], float* direction, float* width, float* offset);
void tmq_gl_ReversePoints(TmqGlFloatPoint* points, int32_t count);
