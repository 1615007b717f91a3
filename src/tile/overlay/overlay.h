// Overlays and label helpers of the map window: the missing-data request list
// (request_list.h), the label hit list (label_hits.h) and the width factor and
// dash of GL line styles (line_style_factor.h).
#pragma once

#include "tile/overlay/label_hits.h"
#include "tile/overlay/label_options.h"
#include "tile/overlay/label_text.h"
#include "tile/overlay/line_style_factor.h"
#include "tile/overlay/nearest_name.h"
#include "tile/overlay/online_tiles.h"
#include "tile/overlay/overlay_layer.h"
#include "tile/overlay/sign_boards.h"
#include "tile/overlay/request_list.h"
