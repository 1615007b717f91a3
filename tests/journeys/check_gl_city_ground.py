#!/usr/bin/env python3
"""Checks the ground of the 3-D city in the gl_city_ground journey.

The journal's city_frame entries after the 3-D button's tap must show at
least one ground square model drawn (the pedestrian square beside the first
stand) and at least TREES trees drawn (the wood beside the second). The frame
by the square (snap square) must show the square's ground model: the grey of
the ground models (half-transparent over the map's ground) covers at least
SQUARE_PIXELS of the tilted map; the frame by the wood (snap wood) shows the
trees' crowns and trunks in their colours, at least CROWN_PIXELS and
TRUNK_PIXELS of them.

usage: check_gl_city_ground.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_counts, read_journal, run_folder

TREES = 50
AREA_3D = (90, 60, 700, 420)  # the tilted map below its horizon, between the buttons
CROWN, TRUNK = (74, 138, 66), (122, 88, 56)
# The ground models' grey (0.4, alpha 0.5) over the ground as the 16-bit frame shows it.
GROUND_MODEL = (173, 170, 165)
TOLERANCE = 3
CROWN_PIXELS, TRUNK_PIXELS, SQUARE_PIXELS = 800, 50, 300


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    tapped = False
    squares = trees = 0
    for e in read_journal(run):
        if e.get('kind') == 'touch' and e.get('control') == 'btn3DView':
            tapped = True
        if tapped and e.get('kind') == 'city_frame':
            squares = max(squares, e.get('squares', 0))
            trees = max(trees, e.get('trees', 0))
    ok = True
    print('check_gl_city_ground: at most %d square models and %d trees drawn in a frame' % (squares, trees))
    if squares < 1 or trees < TREES:
        ok = False
    frames = {}
    for snap in ('square', 'wood'):
        p = os.path.join(run, snap + '.png')
        if not os.path.isfile(p):
            print('check_gl_city_ground: no frame ' + p)
            return 1
        frames[snap] = colour_counts(p, AREA_3D, (CROWN, TRUNK, GROUND_MODEL), TOLERANCE)
        print('check_gl_city_ground: %s: crown, trunk and ground model pixels %s' % (snap, frames[snap]))
    if frames['wood'][0] < CROWN_PIXELS or frames['wood'][1] < TRUNK_PIXELS:
        ok = False
    if frames['square'][2] < SQUARE_PIXELS:
        ok = False
    return 0 if ok else 1


sys.exit(main())
