// The traffic layer of the map: the renderer's traffic settings and the
// traffic context of its drawing settings, installed when the map drawing is
// set up. The traffic lines of a view are the road-network links that the
// traffic provider reports levels for: each cell's class block (a class record
// per link, its condition from the level) and line block (the link shapes) are
// built from the provider's levels and the road network's link shapes.
#pragma once

#include <cstdint>
#include <vector>

#include "tile/renderer.h"
#include "tile/traffic/traffic_settings.h"
#include "tile/traffic/traffic_source.h"
#include "util/geo_types.h"

struct TmqTrafficContext;

// Installs the traffic settings and context into the renderer's drawing
// settings (once; the map drawing must be set up). 0, or -1 without it.
int tmq_tile_InstallTrafficLayer(TmqTileRenderer* renderer);
// Shows or hides the traffic lines (the traffic module's drawing switch);
// shown from the start.
void tmq_tile_ShowTrafficLayer(bool shown);
bool tmq_tile_TrafficLayerShown();
// The settings and context the layer installed (null before).
TmqTrafficSettings* tmq_tile_TrafficLayerSettings();
const TmqTrafficContext* tmq_tile_TrafficLayerContext();

// The two blocks of a cell as the traffic drawing reads them, from link levels
// and each link's shape (points in map units). Links without a shape of at
// least two points are left out; the class records are sorted by link.
struct TmqTrafficShapedLink {
  int32_t link;
  int32_t level;
  std::vector<TmqMapPoint> points;
};
void tmq_tile_BuildTrafficBlocks(int32_t cellId, const std::vector<TmqTrafficShapedLink>& links,
                                 std::vector<uint8_t>* classBlock, std::vector<uint8_t>* lineBlock);
