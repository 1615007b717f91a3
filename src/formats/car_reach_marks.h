// Format decision of the road network entries: the car-reach marks.
//
// A link that cars may drive but that lies off the main car network (the
// largest set of nodes a car can drive between both ways, honouring one-way
// links, vehicle classes and barriers) carries one or two marks in bits 8-9 of
// its network entry's word 2:
//   bit 8  no car coming from the main network can drive onto the link
//          (reached only over bus lanes, private roads, or not at all);
//   bit 9  neither end node of the link leads back onto the main network
//          (a route may leave its origin link by either end).
// A car's plan point is not placed on a link it could not be routed to or
// from; every other reader ignores the bits.
#pragma once

#include <cstdint>

inline constexpr uint32_t kCarReachShift = 8;
inline constexpr uint32_t kCarUnreachedBit = 1u << 8;  // cannot be reached from the main car network
inline constexpr uint32_t kCarStrandedBit = 1u << 9;   // cannot leave to the main car network
