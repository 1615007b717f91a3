#!/usr/bin/env python3
"""Checks that the car stands on the route in the car_on_route journey.

In every snap of the drive (car_flat_N or car_3d_N, at least four) the vehicle symbol is shown
in the map and the route's line passes within CAR_TO_ROUTE pixels of its
centre (beyond the 16 the symbol covers itself; in one flat snap of a drive
(FLAT_HIDDEN) within TILTED_CAR_TO_ROUTE, where a road name's halo beside
the car covers the route: GL draws its road names over the route); in a
tilted frame within
TILTED_CAR_TO_ROUTE, as the city's buildings and the page's buttons may hide
the route's line just beside the car (software and GL alike); one tilted snap
(TILTED_HIDDEN) may lie further, where a tall building between the eye and
the car hides the route around it (the snaps fall where the drive happens to
be, which depends on the machine's pace), as long as the route shows
somewhere in that snap's map. A tilted view
holds the car on its vehicle row: the car's row differs by at most CAR_ROW_SPREAD
pixels between the tilted snaps, whichever renderer drew them.

Near the turn the guidance page shows the road-ahead view beside the map, in
the map's left half. The GL map's land has its own colour, so in a flat GL
drive the view's land colour filling most of the left half, and not the
right, proves the view is drawn over the GL frame (the software map shares
the colour, so there the check cannot tell the two apart). The journal's
road_ahead_gl entries say how the GL frame's view reached the screen: the
headless GL picture is read back into the window's pixels, so the view goes
into those pixels and never through GL onto the surface. The view's roads
have their own colour too (ROAD_AHEAD_ROAD): where it covers ROAD_AHEAD_ROADS
of the left half, the view shows the roads ahead; the map alone leaves it
under 1 %. A flat GL drive must show the view, roads and land, in every snap
whose car stands in the map's right half (the map beside the view, which
appears some 300 m before the turn), and in at least one. The snaps are
picked by the GL drive's own car, not by the times of another drive: a
loaded machine drives the same route at another pace.

In every drive, flat or tilted, a snap whose car stands in the map's right
half (beyond SPLIT_COLUMN: the map beside the road-ahead view) shows the
view's roads in the left half; the view is drawn flat beside a tilted map too.

A drive through GL is drawn by GL once GL has drawn its view: the software
renderer stands in (map_renderer entries) only while GL builds the meshes of
cells new to the view (journey_check.drawn_by_gl_building), however many
cells the drive's pace takes in on a loaded machine.

usage: check_car_on_route.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import after_touch_with_renderer, car_symbol_centre, car_to_route, colour_counts, \
    drawn_by_gl_building, read_journal, read_png, run_folder

CAR_TO_ROUTE = 20  # pixels
TILTED_CAR_TO_ROUTE = 45
TILTED_HIDDEN = 1  # tilted snaps whose route a building in front of the car may hide
FLAT_HIDDEN = 1  # flat snaps whose route beside the car a road name may cover
CAR_ROW_SPREAD = 6  # pixels
MAP = (80, 100, 720, 470)  # the map between the page's buttons
ROAD_AHEAD = (80, 100, 395, 470)  # the view's half of the map
MAP_HALF = (405, 100, 720, 470)
ROAD_AHEAD_LAND = (247, 239, 239)
ROAD_AHEAD_ROAD = (255, 255, 247)
ROAD_AHEAD_ROADS = 0.03  # of the left half; the view's roads cover 0.06-0.14, the map alone under 0.01
SPLIT_COLUMN = 500  # the car's column beyond which the map stands beside the view


def land_share(path, area):
    left, top, right, bottom = area
    return colour_counts(path, area, [ROAD_AHEAD_LAND], 2)[0] / float((right - left) * (bottom - top))


def gl_drawn(run, view):
    return any(e.get('kind') == 'map_renderer' and e.get('renderer') == 'gl' and e.get('view') == view
               for e in read_journal(run))


def gl_flat(run):
    return gl_drawn(run, 'flat')


def drew_drive(run, view):
    events = read_journal(run)
    if not any(e.get('kind') == 'map_renderer' for e in events):
        return True  # a drive without GL
    return drawn_by_gl_building(after_touch_with_renderer(events, 'btnEmuDriving'), view, 'check_car_on_route')


def road_ahead_shown(path):
    left, top, right, bottom = ROAD_AHEAD
    roads = colour_counts(path, ROAD_AHEAD, [ROAD_AHEAD_ROAD], 0)[0] / float((right - left) * (bottom - top))
    return roads, land_share(path, ROAD_AHEAD)


def car_centre(path):
    return car_symbol_centre(read_png(path)[2], MAP)


def car_column(path):
    centre = car_centre(path)
    return centre[0] if centre else None


def car_held_on_its_row(run, snaps):
    rows = [c[1] for c in (car_centre(os.path.join(run, s + '.png')) for s in snaps if s.startswith('car_3d')) if c]
    if len(rows) < 2:
        return True
    print('check_car_on_route: the tilted snaps show the car on rows %.1f to %.1f' % (min(rows), max(rows)))
    return max(rows) - min(rows) <= CAR_ROW_SPREAD


def road_ahead_beside_split_map(run, snaps):
    ok = True
    for snap in snaps:
        path = os.path.join(run, snap + '.png')
        column = car_column(path)
        if column is None or column < SPLIT_COLUMN:
            continue
        roads, _ = road_ahead_shown(path)
        print('check_car_on_route: %s: the map beside the road-ahead view, its roads %.3f of the left half'
              % (snap, roads))
        if roads < ROAD_AHEAD_ROADS:
            print('check_car_on_route: %s: the road-ahead view beside the map shows no roads' % snap)
            ok = False
    return ok


def road_ahead_beside_gl_map(run, snaps):
    """The flat GL drive's road-ahead view over the GL frame in every snap
    whose map stands beside it, and in at least one."""
    ok, compared = True, 0
    for snap in snaps:
        path = os.path.join(run, snap + '.png')
        column = car_column(path)
        if column is None or column < SPLIT_COLUMN:
            continue
        compared += 1
        roads, view = road_ahead_shown(path)
        beside = land_share(path, MAP_HALF)
        print('check_car_on_route: %s: road-ahead roads %.3f of the left half, land %.2f, %.2f of the right'
              % (snap, roads, view, beside))
        if roads < ROAD_AHEAD_ROADS or view < 0.5 or beside >= 0.1:
            print('check_car_on_route: %s: the road-ahead view is missing beside the GL map' % snap)
            ok = False
    if compared == 0:
        print('check_car_on_route: no snap of the GL drive shows the map beside the road-ahead view')
    return ok and compared > 0


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    snaps = sorted(f[:-4] for f in os.listdir(run) if f.startswith('car_') and f.endswith('.png'))
    if len(snaps) < 4:
        print('check_car_on_route: only %d snaps of the drive' % len(snaps))
        return 1
    ok = True
    hidden = flat_hidden = 0
    for snap in snaps:
        off = car_to_route(os.path.join(run, snap + '.png'), MAP)
        print('check_car_on_route: %s: route %s px from the car' % (snap, off))
        tilted = snap.startswith('car_3d')
        if off is not None and tilted and TILTED_CAR_TO_ROUTE < off < float('inf'):
            hidden += 1
            continue
        if off is not None and not tilted and CAR_TO_ROUTE < off <= TILTED_CAR_TO_ROUTE:
            flat_hidden += 1
            continue
        ok = ok and off is not None and off <= (TILTED_CAR_TO_ROUTE if tilted else CAR_TO_ROUTE)
    if hidden > TILTED_HIDDEN:
        print('check_car_on_route: %d tilted snaps show the route off the car' % hidden)
        ok = False
    if flat_hidden > FLAT_HIDDEN:
        print('check_car_on_route: %d flat snaps show the route off the car' % flat_hidden)
        ok = False
    ok = car_held_on_its_row(run, snaps) and ok
    if not drew_drive(run, '3d' if snaps[0].startswith('car_3d') else 'flat'):
        print('check_car_on_route: the software renderer drew too much of the GL drive')
        ok = False
    ok = road_ahead_beside_split_map(run, snaps) and ok
    flat = [snap for snap in snaps if snap.startswith('car_flat')]
    if flat and gl_flat(run):
        ok = road_ahead_beside_gl_map(run, flat) and ok
        through = [e.get('through') for e in read_journal(run) if e.get('kind') == 'road_ahead_gl']
        print('check_car_on_route: the GL frame\'s road-ahead view through %s' % through)
        ok = ok and through == ['pixels']
    return 0 if ok else 1


sys.exit(main())
