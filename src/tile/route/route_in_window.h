// A route handed in by its owner drawn into one map window, by the window's
// render kind: GL windows through the route layers of the GL map scene,
// software windows through the route line of its shape buffer (link by link
// with the route segment styles when styles are given, else as one plain
// line through the shape's points).
#pragma once

#include <cstdint>
#include <vector>

struct TmqTileRenderer;
struct TmqRouteHolderView;
struct TmqRouteSegmentStyle;
struct TmqShapeBufferHeader;

// No GL route drawing for the window's render kind (no GL engine, or layers
// without a GL map scene).
inline constexpr int32_t kRouteInWindowNoGl = -3;

// Route segment style records of a style block (a 16-byte head: size, stride,
// count, offset of the first record; 16-byte records from there), checked
// against the block's length: false, and nothing taken, when the head or a
// record does not fit.
bool tmq_tile_ReadRouteStyleBlock(const uint8_t* block, int32_t length, std::vector<TmqRouteSegmentStyle>* out);

// Draws `route` (route display's view of it, its legs and links) with its
// shape buffer into map window `window` in route style `routeStyle` (the
// driven part, when the display-flag word hides or marks it, in
// `passedStyle`), with the route segment styles of a style block (null or a
// block that does not read: none). Display word 0 gives the driven-part mode (bits 4-6) and
// the direction marks (bits 12-13). Render kind 2 draws through the GL route
// buffers (kRouteInWindowNoGl without a GL engine); kinds 1 and 3 draw through the GL map scene's route layers
// (kRouteInWindowNoGl without a scene); software windows draw through the
// route line. -1 without renderer, route or shape buffer; the window check's
// error; else the drawing's answer.
int32_t tmq_tile_DrawRouteInWindow(TmqTileRenderer* renderer, const TmqRouteHolderView* route,
                                   TmqShapeBufferHeader* shapes, int window, int32_t routeStyle, int32_t passedStyle,
                                   const uint8_t* styleBlock, int32_t blockLength);
