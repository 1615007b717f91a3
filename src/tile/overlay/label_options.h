// Text style and font of a label class, as the label drawing looks them up. The
// label options and the pool of per-cell label layouts are the label engine's
// (tile/label/label_pool.h).
#pragma once

#include <cstdint>

#include "tile/view/view.h"

struct TmqStyleTables;
struct TmqTextStyle;
// Text style of the label rule of a class at the view's scale step: the rule's
// first text style, or its second for perspective views drawn in software windows;
// text style 0 without a rule.
const TmqTextStyle* tmq_tile_GetLabelTextStyle(const TmqStyleTables* t, const TmqTileView* view, int32_t classCode,
                                               bool softwareWindow);
// Font code of a class's label (of class + 1000000 for road numbers), its pixel size and colour.
int32_t tmq_tile_GetLabelFont(const TmqStyleTables* t, const TmqTileView* view, bool isRoadNumber, int32_t classCode,
                              bool softwareWindow, int32_t* outPixels, uint32_t* outColour);
