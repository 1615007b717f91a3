#!/usr/bin/env python3
"""Checks the route overview of the route_overview journey.

Given a run's output folder (the snap overview of the route start page):
the route's line lies in the map area right of the page's panel, fills a good
part of it (fitted, not a short stroke) and stays clear of the area's edges
(the whole route is on the screen); the panel shows none of it, and its back
key shows its own face, not the map page's clock drawn over it (the clock's
digits are white with a neutral grey edge; the blue key and its white
caption have few neutral grey pixels: 17 on the key alone, 143 under "12:00").

usage: check_route_overview.py OUT_DIR
"""
import os
import sys

from journey_check import read_png, run_folder

PANEL = (0, 0, 300, 480)    # left, top, right, bottom (exclusive)
MAP = (300, 0, 800, 480)
ROUTE = (41, 125, 214)
MARGIN = 20                 # the route keeps this far from the map area's edges
MIN_ROUTE = 1000
MIN_EXTENT = 250            # the fitted route spans at least this many pixels
BACK_KEY = (12, 10, 78, 50)  # inside the back key's frame
MAX_GREY = 60               # neutral grey pixels the key's own face may show


def route_pixels(rows, box):
    left, top, right, bottom = box
    return [(x, y) for y in range(top, bottom) for x in range(left, right)
            if all(abs(rows[y][x][i] - ROUTE[i]) <= 4 for i in range(3))]


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    _, _, rows = read_png(os.path.join(run, 'overview.png'))
    failures = []
    shown = route_pixels(rows, MAP)
    if len(shown) < MIN_ROUTE:
        failures.append('overview: %d route pixels in the map area, at least %d expected' % (len(shown), MIN_ROUTE))
    else:
        xs, ys = [p[0] for p in shown], [p[1] for p in shown]
        box = (min(xs), min(ys), max(xs), max(ys))
        left, top, right, bottom = MAP
        if box[0] < left + MARGIN or box[1] < top + MARGIN or box[2] >= right - MARGIN or box[3] >= bottom - MARGIN:
            failures.append('overview: the route reaches the edge of the map area (its box %s)' % (box,))
        if max(box[2] - box[0], box[3] - box[1]) < MIN_EXTENT:
            failures.append('overview: the route spans only %s, not fitted to the map area' % (box,))
    hidden = route_pixels(rows, PANEL)
    if hidden:
        failures.append('overview: %d route pixels under the panel' % len(hidden))
    left, top, right, bottom = BACK_KEY
    grey = sum(1 for y in range(top, bottom) for x in range(left, right)
               if abs(rows[y][x][0] - rows[y][x][2]) < 25 and 60 < rows[y][x][0] < 230)
    if grey > MAX_GREY:
        failures.append('overview: %d grey pixels on the back key, at most %d: a clock drawn over it'
                        % (grey, MAX_GREY))
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
