// The float scene point of the GL geometry: x, y, z (12 bytes).
#pragma once

struct TmqGlFloatPoint {
  float x = 0, y = 0, z = 0;
};
static_assert(sizeof(TmqGlFloatPoint) == 12);
