// The classifier's view of the ink: bounding box and centre, normalisation
// into a 64 x 64 grid, the direction grid, the 960 direction features and
// their projection to 96 values. Shared by the recogniser and the model tool.
#pragma once

#include <cstdint>

#include "hwr/hwr.h"
#include "hwr/hwr_model.h"

namespace hwr {
inline constexpr int kGrid = 64;
inline constexpr uint8_t kNormStrokeEnd = 255;  // (255, 255); the final end is (255, 0)
inline constexpr int kMaxNormPoints = 1024;

// The stored input: pairs with stroke ends (-1, -1) and the final end (-1, 0).
struct InkGeometry {
  int32_t minX, maxX, minY, maxY;
  int32_t cx, cy;      // length-weighted centre
  int32_t width, height;
  int32_t strokes;
  int32_t length2;  // twice the path length W
};

// Walks the stored pairs (count pairs, at most 1024): box, centre, strokes;
// segments with a Chebyshev length of 256 or more are flattened in place.
void tmq_hwr_MeasureInk(int16_t* pairs, int32_t count, InkGeometry& g);

struct FeatureWork {
  uint8_t points[kMaxNormPoints][2];  // normalised, stroke ends (255, 255), final (255, 0)
  int32_t pointCount;
  uint8_t xmap[256], ymap[256];
  uint8_t grid[kGrid * kGrid];
  uint8_t features[kFeatureCount];
};

// The two-segment linear map of offsets 0..span onto lo..mid..hi with the
// centre offset on mid (span below 256).
void tmq_hwr_BuildAxisMap(uint8_t* map, int32_t centre, int32_t span, int32_t lo, int32_t mid, int32_t hi);
// Normalises the stored pairs into work.points.
void tmq_hwr_Normalise(const int16_t* pairs, int32_t count, const InkGeometry& g, FeatureWork& work);
// Direction grid, peripheral and zone features of work.points.
void tmq_hwr_ExtractFeatures(const TmqHwrModel& model, FeatureWork& work);
// The projection of the features: y0..y95 (signed) through bias, product
// table and the two weight matrices.
void tmq_hwr_Project(const TmqHwrTrained& t, const uint8_t* features, int32_t* accumulators, int8_t* y);
// The prototype form of a sample: byte k = ((y2k >> 4) + 8) * 16 + ((y2k+1 >> 4) + 8).
void tmq_hwr_PackSample(const int8_t* y, uint8_t* packed);
// Direction bit of a grid move (dx, dy in -1..1, y down); 0 for no move.
uint8_t tmq_hwr_MoveBit(int32_t dx, int32_t dy);
}  // namespace hwr

namespace hwr {
// Copies the caller's points into the stored form: consecutive equal pairs
// once, stroke ends (-1, -1), the last pair replaced by the final end (-1, 0)
// at the input end; at most kMaxInputPairs stored and as many read (an input
// without an end mark is ended there). The number of stored pairs.
int32_t tmq_hwr_StoreInput(const int16_t* points, int16_t* stored);
// Features of a stored input in one call (the model tool's path).
void tmq_hwr_FeaturesOf(const TmqHwrModel& model, int16_t* stored, int32_t count, FeatureWork& work,
                        InkGeometry& g);
}  // namespace hwr
