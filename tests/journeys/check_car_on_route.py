#!/usr/bin/env python3
"""Checks that the car stands on the route in the car_on_route journey.

In every snap of the drive (car_flat_N or car_3d_N, at least four) the vehicle symbol is shown
in the map and the route's line passes within CAR_TO_ROUTE pixels of its
centre (beyond the 16 the symbol covers itself); in a tilted frame within
TILTED_CAR_TO_ROUTE, as the city's buildings and the page's buttons may hide
the route's line just beside the car.

Near the turn the guidance page shows the road-ahead view beside the map, in
the map's left half. The GL map's land has its own colour, so in a flat GL
drive the view's land colour filling most of the left half, and not the
right, proves the view is drawn over the GL frame (the software map shares
the colour, so there the check cannot tell the two apart). The journal's
road_ahead_gl entries say how the GL frame's view reached the screen: the
headless GL picture is read back into the window's pixels, so the view goes
into those pixels and never through GL onto the surface.

usage: check_car_on_route.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import car_to_route, colour_counts, read_journal, run_folder

CAR_TO_ROUTE = 20  # pixels
TILTED_CAR_TO_ROUTE = 45
MAP = (80, 100, 720, 470)  # the map between the page's buttons
ROAD_AHEAD = (80, 100, 395, 470)  # the view's half of the map
MAP_HALF = (405, 100, 720, 470)
ROAD_AHEAD_LAND = (247, 239, 239)


def land_share(path, area):
    left, top, right, bottom = area
    return colour_counts(path, area, [ROAD_AHEAD_LAND], 2)[0] / float((right - left) * (bottom - top))


def gl_flat(run):
    return any(e.get('kind') == 'map_renderer' and e.get('renderer') == 'gl' and e.get('view') == 'flat'
               for e in read_journal(run))


def road_ahead_beside_gl_map(run, snaps):
    for snap in snaps:
        path = os.path.join(run, snap + '.png')
        view, beside = land_share(path, ROAD_AHEAD), land_share(path, MAP_HALF)
        print('check_car_on_route: %s: road-ahead land %.2f of the left half, %.2f of the right' % (snap, view, beside))
        if view > 0.5 and beside < 0.1:
            return True
    print('check_car_on_route: no snap shows the road-ahead view beside the GL map')
    return False


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    snaps = sorted(f[:-4] for f in os.listdir(run) if f.startswith('car_') and f.endswith('.png'))
    if len(snaps) < 4:
        print('check_car_on_route: only %d snaps of the drive' % len(snaps))
        return 1
    ok = True
    for snap in snaps:
        off = car_to_route(os.path.join(run, snap + '.png'), MAP)
        print('check_car_on_route: %s: route %s px from the car' % (snap, off))
        limit = TILTED_CAR_TO_ROUTE if snap.startswith('car_3d') else CAR_TO_ROUTE
        ok = ok and off is not None and off <= limit
    flat = [snap for snap in snaps if snap.startswith('car_flat')]
    if flat and gl_flat(run):
        ok = road_ahead_beside_gl_map(run, flat) and ok
        through = [e.get('through') for e in read_journal(run) if e.get('kind') == 'road_ahead_gl']
        print('check_car_on_route: the GL frame\'s road-ahead view through %s' % through)
        ok = ok and through == ['pixels']
    return 0 if ok else 1


sys.exit(main())
