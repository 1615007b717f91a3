// The route module's held route as route display reads it: its legs with their
// requested ends and link counts, and the stored length of every route link.
// The route module names the source; the renderer reads it without knowing the
// planner.
#pragma once

#include <cstdint>

// A route segment (leg): its requested start and end, and its link word (bits
// 18-31 the number of route links, bits 16-17 set once the leg is completed).
struct TmqRouteLegView {
  int32_t startX = 0, startY = 0;
  int32_t endX = 0, endY = 0;
  uint32_t linkWord = 0;
  int32_t LinkCount() const { return static_cast<int32_t>(linkWord >> 18); }
  bool Completed() const { return (linkWord & (3u << 16)) != 0; }
};
inline constexpr int kRouteLegCountShift = 18;
inline constexpr uint32_t kRouteLegDoneBits = 3u << 16;

// The route holder: state 1 when a route is present, its legs and the stored
// length of every route link in metres (in route order).
struct TmqRouteHolderView {
  uint16_t state = 0;
  int16_t segmentCount = 0;
  const TmqRouteLegView* segments = nullptr;
  int32_t linkCount = 0;
  const int32_t* linkLengths = nullptr;
};

// The route module hands its held route (null while it holds none).
using TmqRouteHolderSourceFn = const TmqRouteHolderView* (*)();
void tmq_hc_SetRouteHolderSource(TmqRouteHolderSourceFn source);
// The held route, or null without a route module or a route.
const TmqRouteHolderView* tmq_hc_GetHeldRoute();
