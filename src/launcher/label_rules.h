// The rules a driver reads the map's labels by, checked on the labels the map
// drew: each lies wholly on the screen, a road name places all its characters,
// no two overlap (a road name by the cells of its characters), and a name of
// one kind stands at most once within 300 px.
#pragma once

#include <string>
#include <vector>

#include "platform/script.h"

namespace launcher {

inline constexpr double kLabelRepeatPixels = 300.0;

// "" when the labels keep the rules, else what breaks them first.
std::string BrokenLabelRule(const std::vector<plat::ScriptMapLabel>& labels, int screen_width, int screen_height);

}  // namespace launcher
