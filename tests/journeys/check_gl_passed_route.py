#!/usr/bin/env python3
"""Checks the gl_passed_route journey: a tilted GL drive with the passed route left out.

The journal must show the route laid on the road models during the drive in
passed-route mode 1 (road_model_route entries after the drive's start with
passed_mode 1, a slab, and the vehicle found on a route segment), and GL
drawing the tilted drive (journey_check.drawn_by_gl_building).

In every snap of the drive whose map shows the car (at least MIN_SNAPS), the
route's blue (its fill and its edge) lies ahead of the car and not behind it:
in the band of columns around the car (BAND pixels either side), below the
car's symbol down to the map's bottom, at most BEHIND pixels; above it, in at
least AHEAD_SNAPS snaps at least AHEAD pixels (this drive: 0 behind, 240 to
480 ahead until the turn). The same drive in passed-route mode 0 shows 750 to
1,200 pixels of the route behind the car in three of its six snaps.

usage: check_gl_passed_route.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import CAR_SYMBOL_RADIUS, after_touch_with_renderer, car_symbol_centre, colour_near, \
    drawn_by_gl_building, read_journal, read_png, run_folder

MAP = (80, 100, 720, 470)  # the map between the page's buttons
FILL = (41, 125, 218)  # the route's fill blue, of the slab too, in the 16-bit frame
EDGE = (24, 81, 140)  # the edge of the route's ribbon
TOLERANCE = 14
BAND = 30
BEHIND = 200  # a POI icon of the fill's blue in the band (13 by 13 pixels) stays below it
AHEAD = 200
MIN_SNAPS = 4
AHEAD_SNAPS = 3


def route_pixels(path):
    """The route's pixels (ahead, behind) of the car in the band around it, or None without a car."""
    _, _, rows = read_png(path)
    centre = car_symbol_centre(rows, MAP)
    if centre is None:
        return None
    cx, cy = centre
    left, top, right, bottom = MAP
    x0, x1 = max(left, int(cx) - BAND), min(right, int(cx) + BAND)
    ahead = behind = 0
    for y in range(top, bottom):
        if abs(y - cy) <= CAR_SYMBOL_RADIUS:
            continue
        for x in range(x0, x1):
            p = rows[y][x]
            if colour_near(p, FILL, TOLERANCE) or colour_near(p, EDGE, TOLERANCE):
                if y < cy:
                    ahead += 1
                else:
                    behind += 1
    return ahead, behind


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    ok = True
    events = after_touch_with_renderer(read_journal(run), 'btnEmuDriving')
    slabs = [e for e in events if e.get('kind') == 'road_model_route']
    modes = sorted({e.get('passed_mode') for e in slabs})
    located = [e for e in slabs if e.get('passed_mode') == 1 and e.get('slab_vertices', 0) > 0 and
               e.get('vehicle_segment', -1) >= 0]
    print('check_gl_passed_route: %d road_model_route entries in the drive, modes %s, %d with a slab and the '
          'vehicle on the route' % (len(slabs), modes, len(located)))
    if modes != [1] or not located:
        print('check_gl_passed_route: the drive\'s slab was not built in passed-route mode 1 with the vehicle on it')
        ok = False
    if not drawn_by_gl_building(events, '3d', 'check_gl_passed_route'):
        ok = False
    snaps = sorted(f[:-4] for f in os.listdir(run) if f.startswith('passed_') and f.endswith('.png'))
    shown = ahead_shown = 0
    for snap in snaps:
        counts = route_pixels(os.path.join(run, snap + '.png'))
        print('check_gl_passed_route: %s: route pixels (ahead, behind) %s' % (snap, counts))
        if counts is None:
            continue
        shown += 1
        ahead, behind = counts
        ahead_shown += ahead >= AHEAD
        if behind > BEHIND:
            print('check_gl_passed_route: %s: the route is drawn behind the car' % snap)
            ok = False
    if shown < MIN_SNAPS or ahead_shown < AHEAD_SNAPS:
        print('check_gl_passed_route: %d snaps show the car, %d the route ahead of it' % (shown, ahead_shown))
        ok = False
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
