#!/usr/bin/env python3
"""Checks the route window's pictures of the route_window journey.

The run asks for four pictures (SNAPS, in this order) and the journal holds
one route_window entry for each: the map module's answer must be 0. The
entry's route is the route ahead of the vehicle as the picture's view record
puts it on the screen: at least ROUTE_POINTS of its points lie in the
picture, and at ROUTE_SHARE of them the picture is drawn (a pixel within
ROUTE_NEAR pixels differs from the picture's background). In the route-ahead
pictures, whose route is only the route ahead, the line's outline colour
also stays by the route: ROUTE_SHARE of its pixels lie within LINE_REACH
pixels of it. The route maps draw labels: the flat one at least LABELS, of
which at least ROUTE_NAMES name the route's roads and ROAD_NAMES the roads
of the window's map layers around it, each box meeting the
picture and no two boxes overlapping (the drawing's own
test: boxes shrunk by one pixel); in the boxes the labels' text colours are
at least DENSER times as dense as in the rest of the picture, with at least
TEXT_PIXELS of them.

usage: check_route_window.py RUN_FOLDER_OR_JOURNAL
"""
import math
import sys
from collections import Counter

from journey_check import box_densities, colour_near, read_journal, read_png, run_folder

SNAPS = ('ahead_flat', 'ahead_3d', 'map_flat', 'map_3d')
ROUTE_POINTS = 5
ROUTE_NEAR = 3
ROUTE_SHARE = 0.8
LINE_REACH = 40
AHEAD_OUTLINE = (0xD8, 0x7D, 0x1A)
TOLERANCE = 8  # the 16-bit picture's steps of a 24-bit colour
LABELS = 4
ROUTE_NAMES = 1
ROAD_NAMES = 1
KIND_ROUTE_NAME = 1 | 16
TEXT_PIXELS = 20
DENSER = 3.0


def colour_of(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


def segment_distance(p, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / length))
    return math.hypot(p[0] - ax - t * dx, p[1] - ay - t * dy)


def check_route(name, entry, rows, width, height):
    points = [tuple(p) for p in entry.get('route', [])]
    inside = [p for p in points if 0 <= p[0] < width and 0 <= p[1] < height]
    background = Counter(c for row in rows for c in row).most_common(1)[0][0]

    def drawn_near(p):
        for y in range(max(0, p[1] - ROUTE_NEAR), min(height, p[1] + ROUTE_NEAR + 1)):
            for x in range(max(0, p[0] - ROUTE_NEAR), min(width, p[0] + ROUTE_NEAR + 1)):
                if not colour_near(rows[y][x], background, TOLERANCE):
                    return True
        return False

    hits = sum(1 for p in inside if drawn_near(p))
    print('check_route_window: %s: %d of %d route points in the picture, %d on drawn pixels' %
          (name, len(inside), len(points), hits))
    ok = len(inside) >= ROUTE_POINTS and hits >= ROUTE_SHARE * len(inside)
    if name.startswith('ahead') and len(points) >= 2:
        line = [(x, y) for y in range(0, height, 2) for x in range(0, width, 2)
                if colour_near(rows[y][x], AHEAD_OUTLINE, TOLERANCE)]
        segments = list(zip(points, points[1:]))
        near = sum(1 for p in line if min(segment_distance(p, a, b) for a, b in segments) <= LINE_REACH)
        print('check_route_window: %s: %d of %d outline pixels (every second row and column) by the route' %
              (name, near, len(line)))
        ok = ok and line and near >= ROUTE_SHARE * len(line)
    return ok


def overlaps(a, b):
    return a[0] + 1 <= b[2] - 1 and b[0] + 1 <= a[2] - 1 and a[1] + 1 <= b[3] - 1 and b[1] + 1 <= a[3] - 1


def check_labels(name, entry, rows, width, height):
    labels = entry.get('labels', [])
    print('check_route_window: %s: %d labels drawn of %d listed: %s' %
          (name, len(labels), entry.get('listed', 0), [(l['text'], l['kinds'], l['box']) for l in labels]))
    ok = True
    route_names = [l for l in labels if l['kinds'] & KIND_ROUTE_NAME == KIND_ROUTE_NAME]
    road_names = [l for l in labels if l['kinds'] & KIND_ROUTE_NAME == 1]
    if name == 'map_flat' and (len(labels) < LABELS or len(route_names) < ROUTE_NAMES or
                               len(road_names) < ROAD_NAMES):
        ok = False
    boxes = [l['box'] for l in labels]
    for i, a in enumerate(boxes):
        if a[2] < 0 or a[3] < 0 or a[0] >= width or a[1] >= height:
            print('check_route_window: %s: box %s lies outside the picture' % (name, a))
            ok = False
        for b in boxes[i + 1:]:
            if overlaps(a, b):
                print('check_route_window: %s: boxes %s and %s overlap' % (name, a, b))
                ok = False
    if not labels:
        return ok
    colours = sorted({colour_of(l.get('colour', 0)) for l in labels})
    hits_in, dense_in, dense_out = box_densities(rows, (0, 0, width, height), boxes, colours, TOLERANCE)
    print('check_route_window: %s: %d text pixels in the boxes, density %.3f in them, %.4f around' %
          (name, hits_in, dense_in, dense_out))
    return ok and hits_in >= TEXT_PIXELS and dense_in >= DENSER * dense_out


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    entries = [e for e in read_journal(run) if e.get('kind') == 'route_window']
    if len(entries) != len(SNAPS):
        print('check_route_window: %d route_window entries, not %d' % (len(entries), len(SNAPS)))
        return 1
    ok = True
    for name, entry in zip(SNAPS, entries):
        if entry.get('result') != 0:
            print('check_route_window: %s: the map module answered %s' % (name, entry.get('result')))
            ok = False
            continue
        width, height, rows = read_png('%s/%s.png' % (run, name))
        ok = check_route(name, entry, rows, width, height) and ok
        if name.startswith('map'):
            ok = check_labels(name, entry, rows, width, height) and ok
    return 0 if ok else 1


sys.exit(main())
