#!/usr/bin/env python3
"""Checks that the car stands on the route in the car_on_route journey.

In every snap of the drive (car_flat_N or car_3d_N, at least four) the vehicle symbol is shown
in the map and the route's line passes within CAR_TO_ROUTE pixels of its
centre (beyond the 16 the symbol covers itself); in a tilted frame within
TILTED_CAR_TO_ROUTE, as the city's buildings and the page's buttons may hide
the route's line just beside the car.

usage: check_car_on_route.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import car_to_route, run_folder

CAR_TO_ROUTE = 20  # pixels
TILTED_CAR_TO_ROUTE = 45
MAP = (80, 100, 720, 470)  # the map between the page's buttons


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
    return 0 if ok else 1


sys.exit(main())
