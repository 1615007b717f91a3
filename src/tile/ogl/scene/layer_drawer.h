// Drawing of the layer records of one cell-mesh group for one draw kind and
// one height level: the stencil, blend and depth state of the pass, and one
// indexed draw per index list of the pass with the texture or plain colour of
// its batch.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/gl_layer.h"

struct TmqEngine;
struct TmqGlState;

// Draw kinds.
inline constexpr int kGlDrawGround = 0;    // the ground list, level group level / 10
inline constexpr int kGlDrawBorder = 1;    // border lists and the bodies behind the cap split
inline constexpr int kGlDrawFill = 2;      // fill lists of batches without kind bit 7
inline constexpr int kGlDrawFillLate = 3;  // fill lists of batches with kind bit 7
inline constexpr int kGlAllLevels = 101;

// classFilter: above 0 only that class, below 0 all but the negated class, 0 all.
// Answers 0.
int tmq_gl_DrawLayerBatches(TmqEngine* engine, TmqGlLayer* layers, int32_t count, int drawKind, int level,
                            int32_t classFilter);
// Sets the stamp to the counter, raising the counter first when they are equal.
void tmq_gl_StampUse(uint32_t* stamp, uint32_t* counter);
// The origin of the scene's metres: the displayed centre in spherical-Mercator
// metres (layer meshes, labels and the route are drawn relative to it).
void tmq_gl_SceneOrigin(const TmqGlState* state, double* x, double* y);
void tmq_gl_StampTexture(TmqGlImageSlot* texture, uint32_t* counter);
