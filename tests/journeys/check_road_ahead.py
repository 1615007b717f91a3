#!/usr/bin/env python3
"""Checks the road-ahead view of the road_ahead journey.

Given a run's output folder (the snaps far and junction):
- in the snap far (the turn still more than 300 m away) the left half of the
  map shows the map itself: few pixels of the road-ahead view's road colour;
- in the snap junction the left half below the status bar is the road-ahead
  view: the roads around the junction in their wide road colour and the route
  ahead in the route's blue, while the right half still shows the map with its
  route.

usage: check_road_ahead.py OUT_DIR
"""
import os
import sys

from journey_check import read_png, run_folder

VIEW = (0, 96, 400, 480)    # left, top, right, bottom (exclusive): the view beside the map
MAP = (400, 96, 800, 480)   # the map's half
ROUTE = (41, 125, 214)
ROAD = (255, 255, 247)      # the view's roads
MIN_ROAD = 8000             # the view's roads fill a good part of its half
MIN_ROUTE = 500


def near(p, colour, tolerance=12):
    return all(abs(p[i] - colour[i]) <= tolerance for i in range(3))


def count(rows, box, colour, tolerance):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right) if near(rows[y][x], colour, tolerance))


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    failures = []
    _, _, far = read_png(os.path.join(run, 'far.png'))
    _, _, junction = read_png(os.path.join(run, 'junction.png'))
    before = count(far, VIEW, ROAD, 0)
    roads = count(junction, VIEW, ROAD, 0)
    route = count(junction, VIEW, ROUTE, 12)
    map_route = count(junction, MAP, ROUTE, 30)
    if before >= MIN_ROAD:
        failures.append('far: the left half already looks like the road-ahead view (%d road pixels)' % before)
    if roads < MIN_ROAD:
        failures.append('junction: %d road pixels in the view, at least %d expected' % (roads, MIN_ROAD))
    if route < MIN_ROUTE:
        failures.append('junction: %d route pixels in the view, at least %d expected' % (route, MIN_ROUTE))
    if map_route < MIN_ROUTE:
        failures.append('junction: the map half shows no route (%d pixels)' % map_route)
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
