// The host's drawing step of the GL map frame: the callback the frame calls
// once its map layers are drawn (window, view, stage 2), where a host draws
// its own pictures into the GL window before the route, the overlays and the
// labels.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqTileView;

using TmqGlHostDrawFn = void (*)(void* host, int32_t window, const TmqTileView* view, int32_t stage);

// Installs fn (null: none) as the frame's host drawing step; the step it
// replaces, or null without a GL map scene.
TmqGlHostDrawFn tmq_gl_SetFrameHostDrawing(TmqEngine* engine, TmqGlHostDrawFn fn);
// 1 while an overlay camera stands in for the window's camera, else 0.
int tmq_gl_OverlayCameraInForce(const TmqEngine* engine);
