// Which links of the road network a car can reach from, and leave to, the
// main car network: the largest strongly connected set of nodes of the car
// graph (links a car may drive, in the directions it may drive them).
#pragma once

#include <cstdint>
#include <vector>

namespace mapc {

// One link of the car graph: its end nodes (any numbering, below the node
// count) and the directions a car may drive it.
struct CarLink {
  uint32_t start = 0, end = 0;
  bool forward = false, backward = false;  // start -> end, end -> start
};

// The marks of each link (formats/car_reach_marks.h, unshifted): bit 0 when
// no car from the main network can drive onto it in a direction it may
// drive it; bit 1 when neither of its end nodes leads to the main network
// (the route search leaves an origin link by either end). 0 for links open
// to cars in neither direction. The main network is the strongly connected
// component with the most links inside it (ties: the one found first).
std::vector<uint8_t> car_reach_marks(uint32_t node_count, const std::vector<CarLink>& links);

}  // namespace mapc
