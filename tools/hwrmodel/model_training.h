// Training of the projection and the prototypes: a linear discriminant
// projection of the 960 direction features onto 96 values (the leading
// directions of the total scatter against the ridge-regularised within-class
// scatter, each scaled to one spread), quantised into
// the weight bytes, product table and bias the recogniser reads; each
// class's prototype is the mean of its samples' projections.
#pragma once

#include <cstdint>
#include <vector>

#include "hwr/hwr_model.h"

namespace hwrmodel {

struct Sample {
  int32_t cls;
  uint8_t features[hwr::kFeatureCount];
};

// Fills bias, product table and weights of t from the samples.
void TrainProjection(const std::vector<Sample>& samples, hwr::TmqHwrTrained& t);
// Fills the prototypes of t; classes without samples get prototypes far
// from every sample.
void TrainPrototypes(const std::vector<Sample>& samples, hwr::TmqHwrTrained& t);
}  // namespace hwrmodel
