#!/usr/bin/env python3
"""Journey check of the traffic journey: traffic reaches the map and the route.

Run 1 (traffic_direct.script) plans along Yuen Chau Kok Road without traffic
routing; run 2 (traffic_avoid.script) plans the same with it while the traffic
server reports the road's middle links jammed. After run 2 this asks that:
- run 2's route is longer than run 1's by at least MIN_DETOUR metres (it keeps
  off the jammed links, which run 1's route drives);
- run 2's snap "avoided" shows the jammed links in the jam colour: at least
  MIN_JAM_PIXELS pixels of the map area have the style's jam colour, and they
  lie where the jammed links are (the box JAM_BOX of the snap).
Run 1's folder has nothing to compare yet.

usage: check_traffic.py RUN_FOLDER|JOURNAL
"""
import json
import os
import sys

from check_gl_map import read_png

JAM = (0xC9, 0x2A, 0x2A)  # traffic_4 of the day style, the jam condition
MAP_AREA = (90, 96, 700, 410)  # left, top, right, bottom: the map between the buttons
JAM_BOX = (360, 110, 560, 300)  # where the route overview shows links 357 and 358
MIN_JAM_PIXELS = 40
MIN_DETOUR = 200


def route_length(folder):
    length = None
    with open(os.path.join(folder, 'journal.jsonl')) as f:
        for line in f:
            e = json.loads(line)
            if e.get('kind') == 'route':
                length = e.get('length_m')
    return length


def close(a, b, tolerance=10):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def main():
    folder = sys.argv[1]
    if not os.path.isdir(folder):
        folder = os.path.dirname(folder)
    snap = os.path.join(folder, 'avoided.png')
    if not os.path.exists(snap):
        print('check_traffic: run 1, nothing to compare yet')
        return 0
    direct = route_length(os.path.join(os.path.dirname(folder), '1'))
    avoided = route_length(folder)
    if direct is None or avoided is None:
        print('check_traffic: a run planned no route (%s, %s)' % (direct, avoided))
        return 1
    if avoided < direct + MIN_DETOUR:
        print('check_traffic: with traffic routing the route is %d m, without %d m: it does not keep off the jam'
              % (avoided, direct))
        return 1
    _, _, rows = read_png(snap)
    left, top, right, bottom = MAP_AREA
    jam = [(x, y) for y in range(top, bottom) for x in range(left, right) if close(rows[y][x], JAM)]
    inside = [p for p in jam if JAM_BOX[0] <= p[0] < JAM_BOX[2] and JAM_BOX[1] <= p[1] < JAM_BOX[3]]
    if len(inside) < MIN_JAM_PIXELS:
        print('check_traffic: %d jam-coloured pixels where the jammed links lie (%d in the map), fewer than %d'
              % (len(inside), len(jam), MIN_JAM_PIXELS))
        return 1
    print('check_traffic: route %d m with traffic routing, %d m without; %d jam-coloured pixels on the jammed links'
          % (avoided, direct, len(inside)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
