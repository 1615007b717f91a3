// The route options as guidance reads them: the five-word options record
// mapped onto the guidance parameters, and the record guidance starts with.
#pragma once

#include <cstdint>

#include "guide/guide_work.h"

// Word 0 the option flag word, word 3 bits 0-2 the repeat limit of U-turn
// prompts, word 4 bits 8-9 the lane-data and phrase switches.
struct TmqGuideRouteOptions {
  uint32_t words[5];
};

// The options guidance starts with: every guidance switch as start-up sets
// it, with stream-kept lane-view objects (parameter 3) on and the approach
// point (parameter 104) off.
TmqGuideRouteOptions tmq_gd_DefaultRouteOptions();
// Sets the parameters the options record carries; when `rebuild` is set and
// a parameter changed, the objects are rebuilt for the new options. 0, 22
// for a null record, -1 without an engine.
int tmq_gd_ApplyRouteOptions(TmqGuideEngine* engine, const TmqGuideRouteOptions* options, int rebuild);
