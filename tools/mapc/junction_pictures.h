// Drawn pictures of a junction view: the junction as the driver approaching
// it sees it (the approach pointing up, the node two thirds down the picture,
// sideways offsets shown twice as large as distances ahead, so that a slip
// road that leaves at a shallow angle stands apart), and an arrow along the
// approach into one exit. Pixels are RGB565; an arrow picture is drawn over
// the background, its pixels in kPictureKeyColour left transparent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapc/map_model.h"

namespace mapc {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 240;
// The colour of transparent pixels: an arrow picture's background.
inline constexpr uint16_t kPictureKeyColour = 0x001F;

// Turn classes of an exit as guidance names them.
enum TurnClass : int {
  kTurnStraight = 0,
  kTurnSlightRight = 1,
  kTurnRight = 2,
  kTurnSharpRight = 3,
  kTurnLeft = 5,
  kTurnSlightLeft = 6,
};

// The roads of one junction: the approach ends at the node, each exit starts
// there (map points in travel order).
struct JunctionSketch {
  std::vector<MapPoint> approach;
  std::vector<std::vector<MapPoint>> exits;
};

// Turn class of each exit against the approach, from the exit's direction
// 40 m on: the exit nearest to straight on is straight on when it lies within
// 20 degrees of it; the others are slight, plain or sharp turns to their side
// (two exits that both lie within 20 degrees: the other one is a slight turn).
std::vector<int> exit_turn_classes(const JunctionSketch& j);

// Background and arrow pictures, kPictureWidth x kPictureHeight RGB565 pixels,
// row by row from the top, in day or night colours.
std::vector<uint16_t> draw_junction_background(const JunctionSketch& j, bool night);
std::vector<uint16_t> draw_junction_arrow(const JunctionSketch& j, std::size_t exit, bool night);

}  // namespace mapc
