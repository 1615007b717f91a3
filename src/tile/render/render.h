// The renderer API: the renderer record's start-up and host services
// (renderer_setup.h, host_services.h), map windows (windows.h), window views and
// coordinate transforms (window_view.h), coordinate, date and district utilities
// (coord_utils.h), the frame context with its parameters and tile pass
// (frame_context.h) and the route line's pen (route_style.h).
#pragma once

#include "tile/render/coord_utils.h"
#include "tile/render/frame_context.h"
#include "tile/render/host_services.h"
#include "tile/render/renderer_setup.h"
#include "tile/render/route_record.h"
#include "tile/render/route_style.h"
#include "tile/render/window_view.h"
#include "tile/render/windows.h"
