// Tests at the ends of a link: whether a node ahead forks, whether a node behind
// has an exit, and whether the matched road can serve the turn calibration.
#pragma once

#include <cstdint>

// 1 when the link can be arrived along at the node and at least two other links
// can be entered there.
int tmq_loc_HasForkAhead(int32_t cell, int16_t link, int16_t node);
// 1 when the link can be left along from the node and at least one other link
// can be entered there.
int tmq_loc_HasExitBehind(int32_t cell, int16_t link, int16_t node);
// 0 for a link that cannot be read, a dead end at either node, form 4, or form 3
// shorter than 60 m; else 1.
int tmq_loc_MatchedLinkQualifies(int32_t cell, int16_t link, double units_x, double units_y);
