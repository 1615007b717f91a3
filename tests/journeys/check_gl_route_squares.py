#!/usr/bin/env python3
"""Checks the route laid on the road structures in the gl_route_squares journey.

Run 1 (gl_route_squares.script) draws the route square blocks, run 2
(gl_route_squares_off.script) takes the same steps and leaves them undrawn.

Both runs: before the 3-D button's tap no route_square_blocks entry shows a
block drawn (the flat view shows no road structures). After it the journal
must show a route_square_blocks entry with at least one block built holding at
least one piece (a link of the route on the bridge's deck). Run 1 must show
one with a block drawn, run 2 none. The last guidance entry names a road and
a distance left above 0 (run 2 plans the held route again). The tilted frame (snap tilted) must show
the route: at least ROUTE_PIXELS pixels of the route's blue in the map area.

Run 2: zoomed in to the street scale over the bridge (snap street), run 1's
deck box DECK holds at least DECK_PIXELS pixels of the route's blue, and at
least DECK_GAIN more than run 2's: the route on the deck is the square
blocks' (without them the deck shows only the slab's edge beside it).

usage: check_gl_route_squares.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import after_touch, colour_near, read_journal, read_png, run_folder

AREA = (80, 96, 720, 400)  # the map between the bars and the side buttons
DECK = (300, 190, 620, 330)  # the bridge over the river in the street frame
ROUTE = (41, 125, 214)     # the route's fill blue
TOLERANCE = 8
ROUTE_PIXELS = 200
DECK_PIXELS = 600
DECK_GAIN = 400


def near(p, q):
    return colour_near(p, q, TOLERANCE)


def route_pixels(png, box):
    _, _, rows = read_png(png)
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right) if near(rows[y][x], ROUTE))


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    number = os.path.basename(run)
    journal = read_journal(run)
    after = after_touch(journal, 'btn3DView')
    before = journal[:len(journal) - len(after)]
    tilted = [e for e in after if e.get('kind') == 'route_square_blocks']
    flat_drawn = [e for e in before if e.get('kind') == 'route_square_blocks' and e.get('drawn', 0) > 0]
    built = [e for e in tilted if e.get('built', 0) >= 1 and e.get('pieces', 0) >= 1]
    drawn = [e for e in tilted if e.get('drawn', 0) >= 1]
    print('check_gl_route_squares: run %s: %d entries after the 3-D tap, %d with blocks built (%s), %d with blocks '
          'drawn; %d drawn before it' % (number, len(tilted), len(built), [(e['built'], e['pieces']) for e in built],
                                         len(drawn), len(flat_drawn)))
    ok = bool(built) and bool(drawn) == (number == '1') and not flat_drawn
    # The route planned (again, in run 2, over the one held) is guided: the
    # readout's last turn names a road and the distance left is the route's.
    guided = [e for e in journal if e.get('kind') == 'guidance']
    last = guided[-1] if guided else {}
    print('check_gl_route_squares: run %s: last guidance %r, %d m left' %
          (number, last.get('road', ''), last.get('remaining_m', 0)))
    ok = ok and last.get('remaining_m', 0) > 0 and last.get('road', '') != ''
    tilted_png = os.path.join(run, 'tilted.png')
    if not os.path.isfile(tilted_png):
        print('check_gl_route_squares: no frame %s' % tilted_png)
        return 1
    route = route_pixels(tilted_png, AREA)
    print('check_gl_route_squares: run %s: %d route pixels in the tilted frame' % (number, route))
    ok = ok and route >= ROUTE_PIXELS
    if number != '2':
        return 0 if ok else 1
    streets = [os.path.join(os.path.dirname(run), n, 'street.png') for n in ('1', '2')]
    for png in streets:
        if not os.path.isfile(png):
            print('check_gl_route_squares: no frame %s' % png)
            return 1
    deck, deck_undrawn = (route_pixels(png, DECK) for png in streets)
    print('check_gl_route_squares: route pixels on the deck at the street scale: %d with the square blocks, %d '
          'without them' % (deck, deck_undrawn))
    ok = ok and deck >= DECK_PIXELS and deck - deck_undrawn >= DECK_GAIN
    return 0 if ok else 1


sys.exit(main())
