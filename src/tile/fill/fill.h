// Software polygon fill of map windows (polygon_fill.h) and its plain and pattern
// span writers for the three window depths (fill_spans.h).
#pragma once

#include "tile/fill/fill_spans.h"
#include "tile/fill/polygon_fill.h"
