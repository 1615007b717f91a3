#!/usr/bin/env python3
"""Checks the planned route of the gl_route journey drawn through GL.

The journal must show the tilted map drawn through GL by the GL frame driver
(a map_renderer entry after the 3-D button's tap: renderer gl, view 3d, frame
window) and the flat map through GL again after the compass button's tap
(renderer gl, view flat, frame window). The three frames must show the route's ribbon in its map area: at
least BORDER_PIXELS pixels of the ribbon's dark blue edge, which nothing else
on this map is drawn in (the blue POI symbols are of the fill's blue, not of
the edge's). The tilted frame (snap route3d) is drawn from the route's cell
blocks; a ribbon sized at the software view's centre row came out too thin to
leave an edge there.

usage: check_gl_route.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import read_journal, read_png, run_folder

AREA = (90, 100, 700, 400)  # the map below the tilted view's horizon, between the buttons
BORDER = (24, 81, 140)  # the edge of the route's ribbon in the 16-bit frame
TOLERANCE = 6
BORDER_PIXELS = 25


def border_pixels(path):
    _, _, rows = read_png(path)
    left, top, right, bottom = AREA
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if all(abs(a - b) <= TOLERANCE for a, b in zip(rows[y][x][:3], BORDER)))


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    tapped = None
    seen = {'btn3DView': set(), 'btnCompass': set()}
    for e in read_journal(run):
        if e.get('kind') == 'touch' and e.get('control') in seen:
            tapped = e.get('control')
        if tapped is not None and e.get('kind') == 'map_renderer':
            seen[tapped].add((e.get('renderer'), e.get('view'), e.get('frame')))
    print('check_gl_route: map renderers after the 3-D tap %s, after the compass tap %s' %
          (sorted(seen['btn3DView']), sorted(seen['btnCompass'])))
    ok = ('gl', '3d', 'window') in seen['btn3DView'] and ('gl', 'flat', 'window') in seen['btnCompass']
    for snap in ('flat', 'route3d', 'flat_again'):
        p = os.path.join(run, snap + '.png')
        if not os.path.isfile(p):
            print('check_gl_route: no frame ' + p)
            return 1
        n = border_pixels(p)
        print('check_gl_route: %s: %d pixels of the route ribbon\'s edge' % (snap, n))
        ok = ok and n >= BORDER_PIXELS
    return 0 if ok else 1


sys.exit(main())
