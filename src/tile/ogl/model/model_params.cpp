/*
 * Copies GL state values into the parameters that model expansion reads. Of the six texture
 * lengths only the second is kept as a length; the others enter as their reciprocals.
 */
#include "tile/ogl/model/model_params.h"

void tmq_gl_SetModelParams(TmqGlModelParams* params, uint32_t optionWord, const int16_t repeatSizes[4],
                           float heightFactor, const float lengths[6], const int32_t reciprocals[6]) {
  // An option word of 0x80 gives mode 2, which turns facades on.
  params->wallTextureMode = static_cast<int32_t>((optionWord >> 6) & 3);
  params->roofTileWidth = repeatSizes[0];
  params->roofTileHeight = repeatSizes[1];
  params->wallTileWidth = repeatSizes[2];
  params->wallTileHeight = repeatSizes[3];
  params->heightScale = heightFactor;
  params->wallColumnUnit = reciprocals[0];
  params->storeyRepeatLength = lengths[1];
  params->roofSUnit = reciprocals[2];
  params->roofTUnit = reciprocals[3];
  params->gableSUnit = reciprocals[4];
  params->gableTUnit = reciprocals[5];
  params->horizontalRepeat = 1;
  params->verticalRepeat = 1;
}
