#!/usr/bin/env python3
"""Checks the route laid on the road structures in the gl_route_squares journey.

Before the 3-D button's tap no route_square_blocks entry shows a block drawn
(the flat view shows no road structures). After it the journal must show a
route_square_blocks entry with at least one block built holding at least one
piece (a link of the route on the bridge's deck) and one with a block drawn.
The tilted frame (snap tilted) must show the route: at least ROUTE_PIXELS
pixels of the route's blue in the map area.

usage: check_gl_route_squares.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import after_touch, read_journal, read_png, run_folder

AREA = (80, 96, 720, 400)  # the map between the bars and the side buttons
ROUTE = (41, 125, 214)     # the route's fill blue
TOLERANCE = 8
ROUTE_PIXELS = 200


def near(p, q):
    return all(abs(a - b) <= TOLERANCE for a, b in zip(p[:3], q))


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    after = after_touch(journal, 'btn3DView')
    before = journal[:len(journal) - len(after)]
    tilted = [e for e in after if e.get('kind') == 'route_square_blocks']
    flat_drawn = [e for e in before if e.get('kind') == 'route_square_blocks' and e.get('drawn', 0) > 0]
    built = [e for e in tilted if e.get('built', 0) >= 1 and e.get('pieces', 0) >= 1]
    drawn = [e for e in tilted if e.get('drawn', 0) >= 1]
    print('check_gl_route_squares: %d entries after the 3-D tap, %d with blocks built (%s), %d with blocks drawn; '
          '%d drawn before it' % (len(tilted), len(built), [(e['built'], e['pieces']) for e in built], len(drawn),
                                  len(flat_drawn)))
    ok = bool(built) and bool(drawn) and not flat_drawn
    png = os.path.join(run, 'tilted.png')
    if not os.path.isfile(png):
        print('check_gl_route_squares: no frame %s' % png)
        ok = False
    else:
        _, _, rows = read_png(png)
        left, top, right, bottom = AREA
        route = sum(1 for y in range(top, bottom) for x in range(left, right) if near(rows[y][x], ROUTE))
        print('check_gl_route_squares: %d route pixels in the tilted frame' % route)
        ok = ok and route >= ROUTE_PIXELS
    return 0 if ok else 1


sys.exit(main())
