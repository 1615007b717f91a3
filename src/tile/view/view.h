// The view record of a window pass, reduced to the fields the thick-segment set-up
// reads; the view set-up fills the rest when it is built.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

inline constexpr int kViewKindShift = 1;  // flags bits 1-4: 0 plain, 1 rotated, 2 perspective
inline constexpr uint32_t kViewKindPerspective = 2;

struct TmqTileView {
  uint32_t flags = 0;
  int32_t focalLength = 0;
  int32_t farDepth = 0;
  int32_t projCentreY = 0;
  int32_t windowIndex = 0;
  TmqWindowRect screenRect;     // window rectangle of the view
  double metresPerPixelX = 0;   // ground metres per pixel

  uint32_t Kind() const { return (flags >> kViewKindShift) & 0xF; }
};
