// The host service table of the renderer filled from the platform layer: threads,
// locks, events, waits and the time in seconds.
#pragma once

#include "tile/renderer.h"

void tmq_tile_PlatformHostServices(TmqTileHostServices* out);
