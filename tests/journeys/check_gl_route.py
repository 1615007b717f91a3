#!/usr/bin/env python3
"""Checks the planned route of the gl_route journey drawn through GL.

The journal must show the tilted map drawn through GL by the GL frame driver
(a map_renderer entry after the 3-D button's tap: renderer gl, view 3d, frame
window) and the flat map through GL again after the compass button's tap
(renderer gl, view flat, frame window). The three frames must show the route's ribbon in its map area: at
least BORDER_PIXELS pixels of the ribbon's dark blue edge, which nothing else
on this map is drawn in (the blue POI symbols are of the fill's blue, not of
the edge's). In the tilted frame (snap route3d) the route's cell blocks lay
each piece whose link has a road model along that model (route_cell_blocks
entries: on_models of the pieces), under the slab on the same models (below).
Every link of this route has a model, so every piece must lie on one, and
the frame shows at most TILTED_BORDER_PIXELS of the ribbon's edge (a ribbon
left on the ground shows beside the slab, 15 pixels here). The
tilted frames also lay the route on the road models of the compiled data: a
road_model_route entry after the 3-D tap with a slab and at least ARROWS
direction arrows on it, and in the closer tilted frame (snap arrows3d) at
least ARROW_PIXELS white pixels with the slab's blue above and below them
(the arrows lying on the slab; the flat frames show about 20 such pixels of
white-ringed symbols, the tilted frame without the slab none).

usage: check_gl_route.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_near, read_journal, read_png, run_folder

AREA = (90, 100, 700, 400)  # the map below the tilted view's horizon, between the buttons
BORDER = (24, 81, 140)  # the edge of the route's ribbon in the 16-bit frame
TOLERANCE = 6
BORDER_PIXELS = 25
TILTED_BORDER_PIXELS = 5
ARROWS = 3
SLAB = (41, 125, 218)  # the route's fill blue, of the slab too, in the 16-bit frame
ARROW_PIXELS = 100


def border_pixels(path):
    _, _, rows = read_png(path)
    left, top, right, bottom = AREA
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if all(abs(a - b) <= TOLERANCE for a, b in zip(rows[y][x][:3], BORDER)))


def near(p, q):
    return colour_near(p, q, TOLERANCE)


def arrow_pixels(path):
    _, _, rows = read_png(path)
    left, top, right, bottom = AREA
    n = 0
    for y in range(top, bottom):
        for x in range(left, right):
            if min(rows[y][x][:3]) < 240:
                continue
            up = any(near(rows[y - d][x], SLAB) for d in range(1, 6))
            down = any(near(rows[y + d][x], SLAB) for d in range(1, 6))
            n += up and down
    return n


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    tapped = None
    slab = arrows = 0
    pieces = []
    seen = {'btn3DView': set(), 'btnCompass': set()}
    for e in read_journal(run):
        if e.get('kind') == 'touch' and e.get('control') in seen:
            tapped = e.get('control')
        if tapped is not None and e.get('kind') == 'map_renderer':
            seen[tapped].add((e.get('renderer'), e.get('view'), e.get('frame')))
        if tapped == 'btn3DView' and e.get('kind') == 'route_cell_blocks' and e.get('pieces', 0) > 0:
            pieces.append((e.get('pieces'), e.get('on_models')))
        if tapped == 'btn3DView' and e.get('kind') == 'road_model_route':
            slab = max(slab, e.get('slab_vertices', 0))
            arrows = max(arrows, e.get('arrows', 0))
    print('check_gl_route: map renderers after the 3-D tap %s, after the compass tap %s' %
          (sorted(seen['btn3DView']), sorted(seen['btnCompass'])))
    print('check_gl_route: the route on the road models: %d slab vertices, %d arrows' % (slab, arrows))
    ok = ('gl', '3d', 'window') in seen['btn3DView'] and ('gl', 'flat', 'window') in seen['btnCompass']
    ok = ok and slab > 0 and arrows >= ARROWS
    for snap in ('flat', 'route3d', 'arrows3d', 'flat_again'):
        p = os.path.join(run, snap + '.png')
        if not os.path.isfile(p):
            print('check_gl_route: no frame ' + p)
            return 1
    on_models = bool(pieces) and all(n == m for n, m in pieces)
    print('check_gl_route: tilted route pieces and those on road models %s' % pieces)
    ok = ok and on_models
    for snap, least in (('flat', BORDER_PIXELS), ('route3d', TILTED_BORDER_PIXELS), ('flat_again', BORDER_PIXELS)):
        n = border_pixels(os.path.join(run, snap + '.png'))
        print('check_gl_route: %s: %d pixels of the route ribbon\'s edge' % (snap, n))
        if snap == 'route3d':
            ok = ok and n <= least
        else:
            ok = ok and n >= least
    n = arrow_pixels(os.path.join(run, 'arrows3d.png'))
    print('check_gl_route: arrows3d: %d pixels of arrows on the slab' % n)
    ok = ok and n >= ARROW_PIXELS
    return 0 if ok else 1


sys.exit(main())
