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


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    number = os.path.basename(run)
    ok = True
    if number == '2':
        journal = read_journal(run)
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
    return 0 if ok else 1


sys.exit(main())
