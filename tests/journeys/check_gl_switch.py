#!/usr/bin/env python3
"""Checks the map's renderer switched at run time in the gl_switch journey.

The script writes the map-state record's render mode three times to software
(0), once to GL from raster tiles (1) and each time back to GL buffer objects
(2). The journal's map_state
entries must give the answer 0 each time, in that order. The journal's
map_renderer entries must show GL drawing the flat map before the first
switch; between a switch to software and the next switch back only the
software renderer; and after each switch back GL drawing again before the
next switch. In render mode 1 GL's window frame draws the flat view from
its raster tiles (path raster_tiles), never from buffer objects, and the
picture (kind1_flat) has the software frame's roads, its side allowing
MISSING_SHARE_TILES (as check_gl_raster.py does).

The pictures stay right: the flat map in software (soft_flat) has the roads
of the flat GL map before it (gl_flat) at the same pixels within SHIFT px, and
so do the GL map after the switch back (gl_flat_again) and the flat GL map
after the tilted one (gl_back_flat), compared as check_gl_map.py compares the
software run with the GL run. Once the view has been tilted the flat GL map
carries GL's own road names along the roads, which cover some of the software
frame's road pixels: there the software frame's side allows MISSING_SHARE_GL
too. The tilted map, through GL (gl_3d) and in
software (soft_3d), shows roads. On the drive the car stands on the route's
line, in software (drive_soft) and through GL (drive_gl).

usage: check_gl_switch.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from check_gl_map import AREA, AREA_3D, MISSING_SHARE, MISSING_SHARE_GL, ROAD_PIXELS_3D, SHIFT, road, under_names, \
    unmatched
from journey_check import car_to_route, read_journal, read_png, run_folder

MAP = (80, 100, 720, 470)  # the guidance page's map between its buttons
CAR_TO_ROUTE = 20  # pixels
# A map of raster tiles: the tiles at the nearest zoom level, shown a little
# enlarged, stand a road's edge a pixel further out.
MISSING_SHARE_TILES = 0.04
SWITCHES = [0, 2, 1, 2, 0, 2, 0, 2]


def roads(run, snap):
    return [[road(p) for p in row] for row in read_png(os.path.join(run, snap + '.png'))[2]]


def same_roads(run, a, b, share_a=MISSING_SHARE, share_b=MISSING_SHARE_GL, who='check_gl_switch'):
    """The roads of snap b at the pixels of snap a's, both ways; a's under b's names have no partner to find."""
    ra, rb = roads(run, a), roads(run, b)
    names = under_names(read_png(os.path.join(run, b + '.png'))[2])
    ok = True
    for name, x, y, share, mask in ((a, ra, rb, share_a, names), (b, rb, ra, share_b, None)):
        total, missing = unmatched(x, y, AREA, mask)
        print('%s: %s against %s: %d road pixels of %s, %d without a partner within %d px' %
              (who, a, b, total, name, missing, SHIFT))
        ok = ok and total >= 500 and missing <= share * total
    return ok


def tilted_roads(run, snap):
    left, top, right, bottom = AREA_3D
    g = read_png(os.path.join(run, snap + '.png'))[2]
    n = sum(1 for y in range(top, bottom) for x in range(left, right) if road(g[y][x]) is not None)
    print('check_gl_switch: %s: %d road pixels' % (snap, n))
    return n >= ROAD_PIXELS_3D


def renderer_entries(events, kind='map_renderer'):
    """The journal's entries of a kind (map_renderer unless told) before the first switch and after each."""
    spells = [[]]
    for e in events:
        if e.get('kind') == 'map_state':
            spells.append([])
        elif e.get('kind') == kind:
            spells[-1].append(e)
    return spells


def switched_as(events, switches, who):
    """Whether the journal's map_state entries name the render modes in that order, each answered 0."""
    states = [e for e in events if e.get('kind') == 'map_state']
    print('%s: map_state %s' % (who, [(e.get('render_mode'), e.get('result')) for e in states]))
    return [e.get('render_mode') for e in states] == switches and all(e.get('result') == 0 for e in states)


def renderer_spells(events):
    """The renderers that drew the map before the first switch and after each."""
    return [[(e.get('renderer'), e.get('view'), e.get('frame'), e.get('path')) for e in spell]
            for spell in renderer_entries(events)]


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    states = [e for e in events if e.get('kind') == 'map_state']
    print('check_gl_switch: map_state %s' % [(e.get('render_mode'), e.get('before'), e.get('result')) for e in states])
    ok = [e.get('render_mode') for e in states] == SWITCHES and all(e.get('result') == 0 for e in states) and \
        [e.get('before') for e in states] == [2] + SWITCHES[:-1]
    spells = renderer_spells(events)
    for i, spell in enumerate(spells):
        print('check_gl_switch: after switch %d: %s' % (i, spell))
    if len(spells) != len(SWITCHES) + 1:
        ok = False
    else:
        ok = ok and spells[0] and spells[0][-1][:2] == ('gl', 'flat')
        for i, mode in enumerate(SWITCHES):
            drawn = [r for r, _, _, _ in spells[i + 1]]
            if mode == 0:
                ok = ok and drawn and all(r == 'software' for r in drawn)
            elif mode == 1:
                windows = [p for _, _, f, p in spells[i + 1] if f == 'window']
                ok = ok and bool(windows) and all(p == 'raster_tiles' for p in windows)
            else:
                ok = ok and 'gl' in drawn
    ok = same_roads(run, 'soft_flat', 'gl_flat') and ok
    ok = same_roads(run, 'soft_flat', 'gl_flat_again') and ok
    ok = same_roads(run, 'soft_flat', 'kind1_flat', MISSING_SHARE_TILES) and ok
    ok = same_roads(run, 'soft_flat', 'gl_back_flat', MISSING_SHARE_GL) and ok
    ok = tilted_roads(run, 'gl_3d') and ok
    ok = tilted_roads(run, 'soft_3d') and ok
    for snap in ('drive_soft', 'drive_gl'):
        off = car_to_route(os.path.join(run, snap + '.png'), MAP)
        print('check_gl_switch: %s: route %s px from the car' % (snap, off))
        ok = ok and off is not None and off <= CAR_TO_ROUTE
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
