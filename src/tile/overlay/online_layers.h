// The map's online layers as the map module installs them in the drawing
// settings: the online tile pass, its images decoded from PNG blocks the
// online data service delivers, on only while the host has switched online
// tiles on; and the overlay feature layer with the host's styles, whose drawn
// point labels a tap on the map finds.
#pragma once

#include <cstdint>

#include "tile/overlay/label_hits.h"
#include "tile/renderer.h"

// Installs both layers in the renderer's drawing settings; -1 without them.
int tmq_tile_InstallOnlineLayers(TmqTileRenderer* renderer);
// Switches the online layers on or off (off at start): the tile pass draws and
// the overlay features are asked for only while the online data service is on.
void tmq_tile_SetOnlineTiles(bool on);
bool tmq_tile_OnlineTilesOn();
// The overlay labels of the last frame under screen point (x, y) (see
// tmq_tile_HitTestPoiIcons); -2 bad arguments, -1 none drawn.
int tmq_tile_HitTestOverlay(int32_t x, int32_t y, TmqLabelHit* items, int32_t* capacity);
