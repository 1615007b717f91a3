// The tile renderer's drawing core. It offers:
//  - renderer.h: the renderer and map-window records the writers and views share;
//  - raster/: pixel writers for RGB565, 24-bit and 32-bit windows (mixing and
//    blends, border and edge spans, anti-aliased one-pixel lines and runs), one
//    template per writer over a pixel-traits type; thick segments of flat windows
//    (corners, row depths, quad edge order), their quadrilateral fills, round dots
//    and the polyline stroker of flat windows with its direction arrows;
//  - raster/simplify.h: Douglas-Peucker simplification of pixel polylines;
//  - text/: text length, comparisons and bounded name copies of the map drawing;
//  - view/: spherical-mercator conversions, the tile grid and quad keys, pens,
//    drawing clip, the pen tables and angle searches; the view record, its set-up,
//    the perspective camera and the map and screen projections.
//  - style/: the style and symbol files, the style tables and their lookups.
#pragma once

#include "tile/raster/line_writers.h"
#include "tile/raster/pixel_mix.h"
#include "tile/raster/quad_writers.h"
#include "tile/raster/simplify.h"
#include "tile/raster/span_writers.h"
#include "tile/raster/stroke_writers.h"
#include "tile/raster/thick_segment.h"
#include "tile/raster/work_area.h"
#include "tile/renderer.h"
#include "tile/style/style.h"
#include "tile/text/map_text.h"
#include "tile/view/mercator.h"
#include "tile/view/pens.h"
#include "tile/view/tile_grid.h"
#include "tile/view/view.h"
