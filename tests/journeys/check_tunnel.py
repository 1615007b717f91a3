#!/usr/bin/env python3
"""Checks that the map page draws Monaco's tunnels, in their own muted look.

The tunnel journey plans a route north through the tunnel of Boulevard Louis
II and snaps its overview (overview), drawn by the software renderer (run 1,
tunnel_soft.script) and through GL (run 2, tunnel_gl.script). The southbound
tunnel (Boulevard du Larvotto) runs beside the route, about 30 px from it.
In each run's map area:
- the tunnels' pale main-road fill covers at least TUNNEL_PIXELS pixels, and
  the open main roads' fill (Boulevard Louis II south of the tunnel) at least
  OPEN_PIXELS: the tunnel is drawn, and not as an open road of its class;
- in the software frame at least NEAR_SHARE of the tunnel pixels lie within
  NEAR px of the route line: they are the tunnel beside the route, not some
  other pale patch.
Run 2's last map_renderer entry must name the GL renderer. The GL run's route
overview opens at another scale than the software run's, so the two frames
are not compared pixel by pixel.

usage: check_tunnel.py RUN_FOLDER
"""
import json
import os
import sys

from journey_check import read_png, run_folder

AREA = (90, 96, 720, 370)  # left, top, right, bottom: the map between the bars and buttons
TUNNEL = (0xfd, 0xeb, 0xc4)  # the tunnels' fill of the main roads
OPEN = (0xfc, 0xd2, 0x7a)  # the open main roads' fill
ROUTE = (0x29, 0x7d, 0xd6)  # the route line
TOLERANCE = 10
TUNNEL_PIXELS = 500
OPEN_PIXELS = 500
NEAR = 40
NEAR_SHARE = 0.8


def like(p, k):
    return all(abs(a - b) <= TOLERANCE for a, b in zip(p, k))


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    number = os.path.basename(run)
    _, _, img = read_png(os.path.join(run, 'overview.png'))
    left, top, right, bottom = AREA
    tunnel, route, open_road = [], [], 0
    for y in range(top, bottom):
        for x in range(left, right):
            p = img[y][x][:3]
            if like(p, TUNNEL):
                tunnel.append((x, y))
            elif like(p, OPEN):
                open_road += 1
            elif like(p, ROUTE):
                route.append((x, y))
    ok = len(tunnel) >= TUNNEL_PIXELS and open_road >= OPEN_PIXELS
    print('check_tunnel: run %s: %d tunnel pixels, %d open road pixels, %d route pixels' %
          (number, len(tunnel), open_road, len(route)))
    if number == '1':
        rows = {}
        for x, y in route:
            rows.setdefault(y, []).append(x)
        near = sum(1 for x, y in tunnel
                   if any(abs(x - rx) <= NEAR for yy in range(y - NEAR, y + NEAR + 1) for rx in rows.get(yy, ())))
        print('check_tunnel: %d of the tunnel pixels within %d px of the route' % (near, NEAR))
        ok = ok and near >= NEAR_SHARE * len(tunnel)
    else:
        with open(os.path.join(run, 'journal.jsonl'), encoding='utf-8') as f:
            drawn = [e for e in map(json.loads, f) if e.get('kind') == 'map_renderer']
        last = drawn[-1].get('renderer') if drawn else None
        print('check_tunnel: the map was last drawn by %s' % last)
        ok = ok and last == 'gl'
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
