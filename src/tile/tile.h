// The tile renderer's drawing core. It offers:
//  - renderer.h: the renderer and map-window records the writers and views share;
//  - raster/: pixel writers for RGB565, 24-bit and 32-bit windows (mixing and
//    blends, border and edge spans, anti-aliased one-pixel lines and runs), one
//    template per writer over a pixel-traits type; thick segments of flat windows
//    (corners, row depths, quad edge order), their quadrilateral fills, round dots
//    and the polyline stroker of flat windows with its direction arrows;
//  - raster/perspective_writers.h: perspective strokes (thick edges, round caps,
//    span-table walks and fill, segment quads, bordered triangles, the round-join
//    stroker) and the ground-polygon clip; raster/pattern.h: dashed and two-colour
//    polylines; raster/ribbon_writers.h: ribbon pieces and segments;
//  - raster/simplify.h: Douglas-Peucker simplification of pixel polylines;
//  - blit/: symbol images of eight pixel formats, framed rectangles and host text
//    glyph rows blitted into windows of the three depths;
//  - fill/: the even-odd scan-line polygon fill with plain and pattern spans;
//  - text/: text length, comparisons and bounded name copies of the map drawing;
//  - view/: spherical-mercator conversions, the tile grid and quad keys, pens,
//    drawing clip, the pen tables and angle searches; the view record, its set-up,
//    the perspective camera and the map and screen projections;
//  - render/: the renderer API: the renderer record and its host services, map
//    windows, window views and transforms, coordinate utilities and the frame context;
//  - style/: the style and symbol files, the style tables and their lookups;
//  - draw/: the 2-D map drawing: feature passes, layer order and the software frame;
//  - traffic/: traffic overlay settings and rules, traffic blocks and lines, the
//    vehicle height on layered roads;
//  - jobs/: the tile jobs of the GL map and their worker threads;
//  - overlay/: request list, label hit list, line-style factors, online tiles,
//    overlay and symbol layers, nearest named point and road signboards;
//  - label/: the label engine of map cells (layer-22 label data, label cache,
//    candidates, selection) and styled map text.
#pragma once

#include "tile/blit/blit.h"
#include "tile/draw/draw.h"
#include "tile/draw/label_pass.h"
#include "tile/fill/fill.h"
#include "tile/label/label.h"
#include "tile/raster/line_writers.h"
#include "tile/raster/pattern.h"
#include "tile/raster/perspective_writers.h"
#include "tile/raster/pixel_mix.h"
#include "tile/raster/quad_writers.h"
#include "tile/raster/ribbon_writers.h"
#include "tile/raster/simplify.h"
#include "tile/raster/span_writers.h"
#include "tile/raster/stroke_writers.h"
#include "tile/raster/thick_segment.h"
#include "tile/raster/work_area.h"
#include "tile/render/render.h"
#include "tile/renderer.h"
#include "tile/style/style.h"
#include "tile/text/map_text.h"
#include "tile/view/mercator.h"
#include "tile/view/pens.h"
#include "tile/view/tile_grid.h"
#include "tile/view/view.h"
#include "tile/traffic/traffic.h"
#include "tile/jobs/jobs.h"
#include "tile/overlay/overlay.h"
#include "tile/module/map_module.h"
