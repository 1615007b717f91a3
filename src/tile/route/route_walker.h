// The route walker: the planned route cut into runs (visible, of one styled
// range, with the count of points behind the vehicle) handed to a drawing
// callback; the software route run drawer and the route style descriptors.
#pragma once

#include <cstdint>

#include "tile/route/route.h"

struct TmqTileView;

inline constexpr int32_t kRouteRunCapacity = 2002;
inline constexpr int32_t kRouteScratchSlots = 3000;
inline constexpr uint32_t kRouteSplitMask = 0xFFFF;
inline constexpr uint32_t kRouteSplitPerLink = 1;
inline constexpr uint32_t kRouteSplitByStyle = 2;
inline constexpr uint32_t kRouteRunReport = 0x10000;
inline constexpr uint32_t kRouteSegmentEndFlag = 0x20000;

// The run report at the start of a caller's context (flags 0x10000 and 0x20000).
struct TmqRouteRunReport {
  int32_t firstShapeLink = -1, lastShapeLink = -1;
  uint8_t segmentEnd = 0;
};

// A run: points in map units (x, y, attribute), the count of leading points
// behind the vehicle (the vehicle point included; 0 none), the free scratch
// (8-byte slots) and the styled range the run lies in (split mode 2), or null.
// 0 goes on; any other value ends the walk and is returned by it.
using TmqRouteRunFn = int (*)(TmqRouteDisplay* display, void* context, TmqShapePoint* run, int32_t count,
                              int32_t passed, int32_t* scratch, int32_t capacity, const TmqRouteSegmentStyle* style);

// Walks the display's route over its shape links inside the map rectangle:
// 0 at the end, -2 without display, rectangle or callback, -3 without a route,
// -4 without a work area, or the callback's first non-zero result.
int32_t tmq_tile_RenderRoute(TmqRouteDisplay* display, const TmqMapRect* mapRect, TmqRouteRunFn callback, void* context,
                             uint32_t flags);

// The software route line's context: the window, its renderer and view, the
// passed-route and route style ids and the route mark option (-1 no marks).
struct TmqRouteLineContext {
  TmqTileRenderer* renderer = nullptr;
  const TmqTileView* view = nullptr;
  int window = 0;
  int32_t passedStyle = 10050;
  int32_t routeStyle = 10001;
  int32_t markOption = -1;
};
// The drawing callback of software windows (context: TmqRouteLineContext).
int tmq_tile_DrawRouteRunSoft(TmqRouteDisplay* display, void* context, TmqShapePoint* run, int32_t count,
                              int32_t passed, int32_t* scratch, int32_t capacity, const TmqRouteSegmentStyle* style);

// The built-in route style descriptors: route style, passed-route style (-1
// none), the styles of display kinds 0-14, then 0.
struct TmqRouteStyleDesc {
  int32_t slots[18];
};
const TmqRouteStyleDesc* tmq_tile_FindRouteStyleDesc(int32_t styleId);

// The route line of a software window through the route shape buffer (route
// null: the display's): cut at the legs' ends and split at the vehicle by the
// passed-route mode, in the passed-route and route styles. Pass type 2 draws
// nothing for stored routes with styled ranges. 0; -1 without display, view,
// shape buffer or route, or when a first or last leg has no links or the
// shape buffer cannot be built; the window check's error; the run drawer's.
int32_t tmq_tile_DrawRouteLinks(TmqRouteDisplay* display, const TmqRouteHolderView* route, const TmqTileView* view,
                                int passType, int32_t passedStyle, int32_t routeStyle, int window);
