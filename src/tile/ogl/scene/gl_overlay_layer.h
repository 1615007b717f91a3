// The map-view control's overlay layer in the GL frame of a window: its areas
// and lines drawn through the GL scene in screen pixels, over the map's layers
// and the route; its point labels follow in software over the picture read back.
#pragma once

#include <cstdint>

struct TmqEngine;

// 0, or the overlay layer's failure (the frame goes on without it).
int tmq_gl_DrawSceneOverlayLayer(TmqEngine* engine, int32_t window);
