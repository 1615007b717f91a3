// The values of the GL state that expanding building models reads: the facade
// switch, the texture tile sizes and the 3-D model parameters of the building
// texture tiling, and the texture repeat units set for each texture entry.
#pragma once

#include <cstdint>

// 1.0 in 16.16 fixed point.
inline constexpr int32_t kTmqFixedOne = 0x10000;
// Turns a 16.16 value into a float.
inline constexpr float kTmqFixedToFloat = 1.0f / 65536.0f;
// Height of one storey in model units.
inline constexpr float kTmqStoreyHeight = 3.5f;

struct TmqGlModelParams {
  int32_t wallTextureMode = 0;  // option bits 6-7; nonzero: facade textures on
  // Texture tile sizes in pixels (the tiling record's repeat sizes).
  int32_t roofTileWidth = 32, roofTileHeight = 32, wallTileWidth = 32, wallTileHeight = 32;
  float heightScale = 1.0f;                                      // height percentage / 100
  int32_t wallColumnUnit = kTmqFixedOne;                         // 16.16, 1 / first texture length
  float storeyRepeatLength = 5.0f;                               // second texture length
  int32_t roofSUnit = kTmqFixedOne, roofTUnit = kTmqFixedOne;    // 16.16, 1 / third and fourth lengths
  int32_t gableSUnit = kTmqFixedOne, gableTUnit = kTmqFixedOne;  // 16.16, 1 / fifth and sixth lengths
  // Set for each texture entry: texture width / tile width, height / tile height.
  int32_t horizontalRepeat = 1, verticalRepeat = 1;

  bool facadeOn() const { return wallTextureMode != 0; }
};

// The model parameters from the GL state's values: the option word (bits 6-7
// the wall-texture mode), the tiling record's four repeat sizes (roof tile
// width and height, wall tile width and height), the height factor and the six
// texture lengths with their 16.16 reciprocals. The repeat units start at 1.
void tmq_gl_SetModelParams(TmqGlModelParams* params, uint32_t optionWord, const int16_t repeatSizes[4],
                           float heightFactor, const float lengths[6], const int32_t reciprocals[6]);
