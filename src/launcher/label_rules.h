// The rules a driver reads the map's labels by, checked on the labels the map
// drew: each lies wholly on the screen, a road name places all its characters,
// no two overlap (a road name by the cells of its characters), and a name of
// one kind stands at most once within 300 px; and none lies under a control
// of the page over the map.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/script.h"

namespace launcher {

inline constexpr double kLabelRepeatPixels = 300.0;

// "" when the labels keep the rules, else what breaks them first.
std::string BrokenLabelRule(const std::vector<plat::ScriptMapLabel>& labels, int screen_width, int screen_height);
// "" when no label's cells overlap one of the page's shown controls (their
// screen rectangles, right and bottom excluded), else the first label that
// does and the control. A control over a quarter of the screen or more (a
// backdrop, a panel beside the page's own map, a touch area) is left out, as
// the label pass leaves it out.
std::string LabelUnderControl(const std::vector<plat::ScriptMapLabel>& labels,
                              const std::vector<std::pair<std::string, plat::RECT>>& controls, int screen_width,
                              int screen_height);

}  // namespace launcher
