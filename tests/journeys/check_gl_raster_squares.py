#!/usr/bin/env python3
"""Checks the gl_raster_squares journey: raster tiles with square loading on.

After the switch to raster tiles (map_state render_mode 1) the journal's
map_squares entries must show squares loaded by their own map box (squares
at least 1) with the union of those boxes (square_box) covering the view's
map rectangle (view_box) and reaching beyond it on no side by more than the
view's own width or height: a square's box in the wrong place, the wrong
size or with its axes crossed fails one of the two. Before that switch and
after the switch to buffer objects (render_mode 2) the square loading takes
the view's box and no square is loaded by its own (squares 0).

The pictures: the map drawn from raster tiles (raster_flat) has the roads of
the software frame of the same view (soft_flat), as check_gl_raster.py
compares them. Once a route is planned the raster frame (raster_route) shows
its line over the tiles, drawn by the route's layers: at least ROUTE_PIXELS
pixels of its edge's dark blue in the map, which nothing else on this map is
drawn in (about 170 here; the frame before the route and route layers drawn
over another window's view show none), and at most NO_ROUTE_PIXELS before.

usage: check_gl_raster_squares.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from check_gl_map import MISSING_SHARE_GL
from check_gl_switch import MISSING_SHARE_TILES, same_roads
from journey_check import colour_near, read_journal, read_png, run_folder

WHO = 'check_gl_raster_squares'
MAP = (80, 100, 720, 380)  # the map between the page's buttons, above the bottom bar
EDGE = (24, 81, 140)  # the edge of the route's line in the 16-bit frame
TOLERANCE = 14
ROUTE_PIXELS = 80
NO_ROUTE_PIXELS = 10


def route_pixels(path):
    _, _, rows = read_png(path)
    left, top, right, bottom = MAP
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if colour_near(rows[y][x], EDGE, TOLERANCE))


def covers(square, view):
    x0, y0, x1, y1 = square
    v0, w0, v1, w1 = view
    width, height = v1 - v0, w1 - w0
    inside = x0 <= v0 and y0 <= w0 and x1 >= v1 and y1 >= w1
    near = v0 - x0 <= width and x1 - v1 <= width and w0 - y0 <= height and y1 - w1 <= height
    return inside and near


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    mode, raster, others = None, [], []
    for e in read_journal(run):
        if e.get('kind') == 'map_state':
            mode = e.get('render_mode')
        elif e.get('kind') == 'map_squares':
            (raster if mode == 1 else others).append(e)
    loaded = [e for e in raster if e.get('squares', 0) >= 1]
    print('%s: %d map_squares entries from raster tiles, squares %s; boxes %s' %
          (WHO, len(raster), [e.get('squares') for e in raster],
           [(e.get('square_box'), e.get('view_box')) for e in loaded]))
    ok = bool(loaded) and all(covers(e['square_box'], e['view_box']) for e in loaded)
    if not ok:
        print('%s: the raster frames loaded no square by its own box, or the boxes miss the view' % WHO)
    view_loads = [e.get('squares') for e in others]
    print('%s: squares of the other frames %s' % (WHO, view_loads))
    if not others or any(n != 0 for n in view_loads):
        print('%s: a frame of another render mode loaded squares by their own box' % WHO)
        ok = False
    ok = same_roads(run, 'soft_flat', 'raster_flat', MISSING_SHARE_TILES, MISSING_SHARE_GL, WHO) and ok
    before, after = (route_pixels(os.path.join(run, snap + '.png')) for snap in ('raster_flat', 'raster_route'))
    print('%s: route edge pixels in the raster frame before the route %d, with it %d' % (WHO, before, after))
    if before > NO_ROUTE_PIXELS or after < ROUTE_PIXELS:
        print('%s: the raster frame does not show the planned route' % WHO)
        ok = False
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
