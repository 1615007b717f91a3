#!/usr/bin/env python3
"""Checks the lane markings of the gl_lane_markings journey.

Run 1 (gl_lane_markings_soft.script) draws the map page at the street scale
and tilted in the software renderer, run 2 (gl_lane_markings.script) the same
views through GL with the plus-block layers on.

Run 2: the last map_renderer entry before the 3-D button's tap and the last
before the compass button's tap name the GL renderer. In each of its snaps
(street, tilted) the map area holds at least SURFACE_PIXELS pixels of the
road surfaces' grey and at least MARK_PIXELS of that snap marking pixels:
pixels of the markings' white (blended: every channel at least LIGHT) or
yellow with the surface grey within REACH
pixels on both sides of them, across, along or aslant the screen (a line lying
on a road surface; the 0.2 m lines are about half a pixel wide at the street
scale, their dashes blended).
Run 1's snaps hold next to none of either (fewer than SOFT_MARK_PIXELS and
SOFT_SURFACE_PIXELS: a grey wall beside a white one may pass): the software
frame has no plus blocks.

Both runs then stand on Ngan Shing Street between two of its crossings and
snap the map flat (crossing) and tilted (crossing_tilted). In run 2 the
last map_renderer entry before the tap that leaves a snap's view names GL
and that view, and the journal's last plus_points entry of the view before
that tap lists where the GL frame's point objects lie on the screen: of
those in the map area (tilted: on the near ground, rows from NEAR_ROW down),
at least POINTS_SEEN[snap], and at least SEEN_SHARE[snap] of them, have
SYMBOL_PIXELS pixels of their symbol's colour (the shell pictures of the
style's point objects: a crossing teal, a signal amber, a stop line red)
within SYMBOL_REACH pixels. Run 1's two snaps hold fewer than
SOFT_SYMBOL_PIXELS pixels of the crossings' teal in the map area (no other
symbol of the map has it; the signal's amber and the stop line's red are
those of POI symbols too).

usage: check_gl_lane_markings.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_near, read_journal, read_png, run_folder

AREA = (80, 96, 720, 370)   # the map between the bars and the side buttons, above the road-name box
SURFACE = (96, 101, 110)    # lane_surface of data/style/default.style
CENTRE = (242, 194, 0)      # lane_centre
LIGHT = 200                 # lane_mark's white, blended thin: every channel at least this
TOLERANCE = 12
REACH = 4
SURFACE_PIXELS = 400
MARK_PIXELS = {'street': 15, 'tilted': 4}  # the tilted view shows the lines thin beyond the car
SOFT_SURFACE_PIXELS = 100
SOFT_MARK_PIXELS = 4
# The point objects' picture colours by sub-class (data/shell/pictures.txt);
# the white give-way line has no colour of its own on the map and is not looked for.
CROSSING = 1
SYMBOLS = {CROSSING: (63, 193, 201), 2: (240, 168, 30), 4: (208, 52, 44)}
SYMBOL_TOLERANCE = 40       # blended with the road surface at the squares' edges
SYMBOL_REACH = 6
SYMBOL_PIXELS = 8
NEAR_ROW = 250
POINTS_SEEN = {'crossing': 3, 'crossing_tilted': 2}
SEEN_SHARE = {'crossing': 0.75, 'crossing_tilted': 0.5}
SOFT_SYMBOL_PIXELS = 4
# Each snap of the crossings, the view of its plus_points entries and the tap that leaves it.
CROSSING_SNAPS = (('crossing', 'flat', 'btn3DView'), ('crossing_tilted', '3d', 'btnCompass'))


def near(p, q):
    return colour_near(p, q, TOLERANCE)


def measure(png):
    """Surface pixels and marking pixels in the map area."""
    _, _, rows = read_png(png)
    left, top, right, bottom = AREA
    surface = [[near(rows[y][x], SURFACE) for x in range(left, right)] for y in range(top, bottom)]
    grey = sum(sum(r) for r in surface)
    marks = 0
    w, h = right - left, bottom - top
    for y in range(h):
        for x in range(w):
            p = rows[y + top][x + left]
            if not (min(p[:3]) >= LIGHT or near(p, CENTRE)):
                continue
            sides = []
            for dx, dy in ((1, 0), (0, 1), (1, 1), (1, -1)):
                a = any(0 <= x - k * dx < w and 0 <= y - k * dy < h and surface[y - k * dy][x - k * dx]
                        for k in range(1, REACH + 1))
                b = any(0 <= x + k * dx < w and 0 <= y + k * dy < h and surface[y + k * dy][x + k * dx]
                        for k in range(1, REACH + 1))
                sides.append(a and b)
            if any(sides):
                marks += 1
    return grey, marks


def last_renderer(journal, control):
    last = None
    for e in journal:
        if e.get('kind') == 'touch' and e.get('control') == control:
            break
        if e.get('kind') == 'map_renderer':
            last = e.get('renderer')
    return last


def last_entry(journal, kind, control, view=None):
    """The last entry of the kind (and view) before the last tap of the control."""
    taps = [e['t'] for e in journal if e.get('kind') == 'touch' and e.get('control') == control]
    if not taps:
        return None
    entries = [e for e in journal if e.get('kind') == kind and e['t'] < taps[-1] and view in (None, e.get('view'))]
    return entries[-1] if entries else None


def symbol_pixels(rows, x, y, colour):
    return sum(1 for yy in range(y - SYMBOL_REACH, y + SYMBOL_REACH + 1)
               for xx in range(x - SYMBOL_REACH, x + SYMBOL_REACH + 1)
               if 0 <= yy < len(rows) and 0 <= xx < len(rows[0])
               and colour_near(rows[yy][xx], colour, SYMBOL_TOLERANCE))


def check_point_objects(run, number, journal):
    """The point objects' symbols at their points in run 2, none in run 1."""
    ok = True
    left, top, right, bottom = AREA
    for snap, view, control in CROSSING_SNAPS:
        png = os.path.join(run, snap + '.png')
        if not os.path.isfile(png):
            print('check_gl_lane_markings: no frame %s' % png)
            return False
        _, _, rows = read_png(png)
        if number != '2':
            soft = sum(1 for y in range(top, bottom) for x in range(left, right)
                       if colour_near(rows[y][x], SYMBOLS[CROSSING], SYMBOL_TOLERANCE))
            print('check_gl_lane_markings: run %s, %s: %d crossing pixels' % (number, snap, soft))
            ok = ok and soft < SOFT_SYMBOL_PIXELS
            continue
        renderer = last_entry(journal, 'map_renderer', control)
        entry = last_entry(journal, 'plus_points', control, view)
        if renderer is None or renderer.get('renderer') != 'gl' or renderer.get('view') != view or entry is None:
            print('check_gl_lane_markings: %s: the map of the %s view before %s is not GL%s' %
                  (snap, view, control, '' if entry is not None else ', or has no plus_points entry'))
            return False
        points = entry['points']
        first_row = NEAR_ROW if view == '3d' else top
        listed = [p for p in points if p['kind'] in SYMBOLS and left <= p['x'] < right and first_row <= p['y'] < bottom]
        seen = [p for p in listed if symbol_pixels(rows, p['x'], p['y'], SYMBOLS[p['kind']]) >= SYMBOL_PIXELS]
        print('check_gl_lane_markings: run 2, %s: %d of %d point objects show their symbol' %
              (snap, len(seen), len(listed)))
        ok = ok and len(seen) >= POINTS_SEEN[snap] and len(seen) >= SEEN_SHARE[snap] * len(listed)
    return ok


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    number = os.path.basename(run)
    ok = True
    journal = read_journal(run)
    if number == '2':
        flat, tilted = last_renderer(journal, 'btn3DView'), last_renderer(journal, 'btnCompass')
        print('check_gl_lane_markings: renderer flat %s, tilted %s' % (flat, tilted))
        ok = flat == 'gl' and tilted == 'gl'
    for snap in ('street', 'tilted'):
        png = os.path.join(run, snap + '.png')
        if not os.path.isfile(png):
            print('check_gl_lane_markings: no frame %s' % png)
            return 1
        grey, marks = measure(png)
        print('check_gl_lane_markings: run %s, %s: %d surface pixels, %d marking pixels' % (number, snap, grey, marks))
        if number == '2':
            ok = ok and grey >= SURFACE_PIXELS and marks >= MARK_PIXELS[snap]
        else:
            ok = ok and grey < SOFT_SURFACE_PIXELS and marks < SOFT_MARK_PIXELS
    ok = check_point_objects(run, number, journal) and ok
    return 0 if ok else 1


sys.exit(main())
