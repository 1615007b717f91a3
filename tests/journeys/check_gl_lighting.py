#!/usr/bin/env python3
"""Checks the 3-D city under the GL light of the gl_lighting journey.

The journal must show the host's switches of the model lighting option to
1, 2 and 0 answered with 0 (gl_host entries, op lighting), and the city
frames (city_frame entries that drew the city) under the options 0, 1, 2 and
0 in turn: under the option 1 every building drawn was drawn lit, at least
MODELS in one frame; under the others none.
The frames, in the tilted map's area below its horizon: unlit (snap unlit)
the walls stand in wall colour 1 and wall colour 2 by the way they face, at
least WALL_PIXELS each, and next to none in the light's ambient share of
wall colour 1. Lit (snap lit, the same view) wall colour 2 is all but gone,
the roofs stay, and of the pixels the light changed at least WALL_PIXELS
walls turned away from the light take the ambient share and at least
SLANT_PIXELS walls facing it more are brighter. The unlit frames after the
light was switched off (snaps unlit_2, unlit_again) count the same colours
as the first, within SAME_SHARE.

usage: check_gl_lighting.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_counts, colour_near, read_journal, read_png, run_folder, snap_measures

MODELS = 120  # only the models that can reach the window are counted
AREA_3D = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
# Roof, wall colour 1, wall colour 2 of the GL state as the 16-bit frame shows
# them, and wall colour 1 lit by the ambient share of the light alone
# (0.70 of it: global and light ambient 255 on material ambient 90, of 256).
COLOURS = ((231, 231, 231), (206, 207, 206), (181, 178, 181), (140, 142, 140))
TOLERANCE = 3
WALL_PIXELS = 1000
SLANT_PIXELS = 500
SNAPS = ('unlit', 'lit', 'unlit_2', 'unlit_again')
GONE_SHARE = 0.1   # wall colour 2 left in the lit frame, against the unlit frame
SAME_SHARE = 0.02  # the roofs lit against unlit, and the unlit frames' counts apart


def changed_walls(unlit_path, lit_path):
    """The pixels of the area that the light changed into a wall grey: in the
    ambient share of wall colour 1 (walls turned away from the light), and
    brighter than that up to wall colour 1 (walls that face it more)."""
    _, _, before = read_png(unlit_path)
    _, _, after = read_png(lit_path)
    left, top, right, bottom = AREA_3D
    ambient, full = COLOURS[3][1], COLOURS[1][1]
    turned = towards = 0
    for y in range(top, bottom):
        for x in range(left, right):
            p = after[y][x][:3]
            if p == before[y][x][:3] or max(p) - min(p) > TOLERANCE:
                continue
            if colour_near(p, COLOURS[3], TOLERANCE):
                turned += 1
            elif ambient + TOLERANCE < p[1] <= full + TOLERANCE:
                towards += 1
    return turned, towards


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    answers = [(e.get('lighting'), e.get('result')) for e in journal
               if e.get('kind') == 'gl_host' and e.get('op') == 'lighting']
    ok = True
    print('check_gl_lighting: the host set the lighting option (option, answer): %s' % answers)
    if answers != [(1, 0), (2, 0), (0, 0)]:
        ok = False
    # The options of the city frames in the order they came, and the frames
    # that broke the rule: lit are all the buildings under the option 1, none
    # under any other.
    frames = [e for e in journal if e.get('kind') == 'city_frame' and e.get('city')]
    order = []
    for e in frames:
        if not order or order[-1] != e.get('lighting'):
            order.append(e.get('lighting'))
    wrong = [(e.get('lighting'), e.get('models'), e.get('lit')) for e in frames
             if e.get('lit') != (e.get('models') if e.get('lighting') == 1 else 0)]
    most_lit = max((e.get('lit', 0) for e in frames if e.get('lighting') == 1), default=0)
    print('check_gl_lighting: city frames by option %s; at most %d buildings lit; frames that break the rule %s' %
          (order, most_lit, wrong[:6]))
    if order != [0, 1, 2, 0] or wrong or most_lit < MODELS:
        ok = False
    counts = snap_measures(run, SNAPS, lambda p: colour_counts(p, AREA_3D, COLOURS, TOLERANCE),
                           'check_gl_lighting: pixels (roof, wall colour 1, wall colour 2, wall colour 1 in ambient light)')
    if counts is None:
        return 1
    unlit, lit = counts['unlit'], counts['lit']
    if unlit[1] < WALL_PIXELS or unlit[2] < WALL_PIXELS or unlit[3] > GONE_SHARE * unlit[2]:
        ok = False
    if lit[3] < WALL_PIXELS or lit[2] > GONE_SHARE * unlit[2] or abs(lit[0] - unlit[0]) > max(SAME_SHARE * unlit[0], 50):
        ok = False
    turned, towards = changed_walls(os.path.join(run, 'unlit.png'), os.path.join(run, 'lit.png'))
    print('check_gl_lighting: walls the light changed: %d turned away from it, %d facing it more' % (turned, towards))
    if turned < WALL_PIXELS or towards < SLANT_PIXELS:
        ok = False
    for snap in ('unlit_2', 'unlit_again'):
        if any(abs(a - b) > max(SAME_SHARE * b, 50) for a, b in zip(counts[snap], unlit)):
            print('check_gl_lighting: %s differs from the first unlit frame' % snap)
            ok = False
    return 0 if ok else 1


sys.exit(main())
