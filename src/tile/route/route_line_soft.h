// The route line of software map windows drawn straight from the route's
// links, without the route shape buffer: cell by cell of the view, the first
// and last link of every leg cut at the leg's ends, the vehicle's leg started
// at the vehicle in the vehicle-centred mode, in one route style.
#pragma once

#include <cstdint>
#include <vector>

#include "core/routes.h"
#include "tile/route/route.h"

struct TmqTileView;

inline constexpr int32_t kRouteLineBuilderCapacity = 1001;
inline constexpr int32_t kRouteLineCellCapacity = 200;
inline constexpr int32_t kRouteLinePiecePoints = 2002;

// Connected map points gathered for one polyline of the route line.
struct TmqRouteLineBuilder {
  TmqTileRenderer* renderer = nullptr;
  const TmqTileView* view = nullptr;
  int window = 0;
  int32_t markOption = -1;  // -1: plain route line, else direction marks
  std::vector<TmqMapPoint> points;
  std::vector<int32_t> scratch;  // three words per point for the pass
  int32_t count = 0;
  void Reset(TmqTileRenderer* r, const TmqTileView* v, int w, int32_t mark);
};

// Appends a piece (reversed on request). A piece that does not start at the
// last held point draws the held points first; a joint point is held once.
// 0; -1 without a point array or when the piece alone exceeds the capacity
// (the piece is kept up to the capacity).
int32_t tmq_tile_RouteLineAppend(TmqRouteLineBuilder* builder, const TmqMapPoint* points, int32_t count, int reverse);
// Draws the held points as one polyline and empties the builder.
void tmq_tile_RouteLineFlush(TmqRouteLineBuilder* builder);

// The wide-line mode (display-mode bits 16-18) replaced by the route-line
// mode (bits 24-26) while a route line is drawn: the display-mode word before.
uint32_t tmq_tile_UseRouteLineMode(TmqTileRenderer* renderer);
// Puts back the wide-line mode of the display-mode word `saved`.
void tmq_tile_RestoreWideLineMode(TmqTileRenderer* renderer, uint32_t saved);

// Draws `route` (the links, null: the current route's; the display's route
// holder, or the held route, gives the legs and their requested ends) into software window `window` with route style
// `routeStyle`. 0 when drawn (also with no cell in view); -1 without display,
// renderer, view, route or legs, when the legs and links disagree, or when the
// first or last leg has no links; the window check's or cell listing's error.
int32_t tmq_tile_DrawRouteLineSoft(TmqRouteDisplay* display, const TmqShapeRoute* route, const TmqTileView* view,
                                   int window, int32_t routeStyle);
