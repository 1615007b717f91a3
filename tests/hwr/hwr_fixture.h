// A recogniser context for the tests, and inputs drawn as polylines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hwr/hwr.h"
#include "hwr/hwr_context.h"

namespace hwr_test {

using Polyline = std::vector<std::pair<int, int>>;

// Strokes as the recogniser's input: each polyline's corners with points
// every `step` units in between, stroke ends and the input end.
std::vector<int16_t> Draw(const std::vector<Polyline>& strokes, int step = 4);

struct Recogniser {
  std::vector<uint8_t> memory;
  Recogniser(uint8_t* learned = nullptr, int32_t referenceSize = 88);
  hwr::TmqHwrContext& x() { return *hwr::Ctx(memory.data()); }
  void* context() { return memory.data(); }
  // The result codes (empty when the call answers null).
  std::vector<uint16_t> Run(const std::vector<int16_t>& input, uint16_t mask = hwr::kPageClassMask,
                            uint16_t options = hwr::kPageOptions);
  const uint16_t* last = nullptr;
};

std::string Utf8(const std::vector<uint16_t>& codes);

// The build's model holds characters (its training fonts were installed).
bool ModelTrained();
#define HWR_NEEDS_MODEL() \
  if (!hwr_test::ModelTrained()) GTEST_SKIP() << "the model was built without its training fonts"

}  // namespace hwr_test
