// Tile jobs of the GL map: job slots, their request, release and cancel, and the
// worker threads that run them (tile_jobs.h).
#pragma once

#include "tile/jobs/tile_jobs.h"
