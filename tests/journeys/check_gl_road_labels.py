#!/usr/bin/env python3
"""Checks the road names of the gl_road_labels journey.

The road drawing places road names into the renderer's label lists only for
a frame that draws them: a software frame whose map GL drew (journal
map_renderer, renderer "gl", frame "composed"). Every other frame names its
roads through its label pass and places nothing into the lists.

The journal: after a frame whose map GL drew, the next dyna_road_pass entry
has at least NAMES names and a dyna_text entry after it drew labels. Every
other dyna_road_pass entry of the map window offered no road and kept no more
names than such a frame placed before it (the window keeps the lists while
only the centre moves; whether a GL frame drew the map under the data-update
box depends on the machine's pace); there must be at least one before and one
after the pan.

The screen: the flat software frames, before and after the pan, show the road
names their label pass drew: at least NAME_PIXELS pixels of the names' text
colour over the map. With the map's road names switched off (names_off) the
frame shows at most OFF_PIXELS of them; switched on again (names_on), at least
NAME_PIXELS.

usage: check_gl_road_labels.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_counts, read_journal, run_folder

NAMES = 5
AREA_NAMES = (90, 70, 700, 370)  # the map above the place-name box
TEXT, TEXT_TOLERANCE = (0x31, 0x30, 0x31), 8  # the names' letters by day
NAME_PIXELS = 6000  # 9,483 and 8,672 in the two frames
OFF_PIXELS = 300    # letters of the map's other texts in the names' colour


def fail(message):
    print('check_gl_road_labels: ' + message)
    sys.exit(1)


def check_lists(events):
    drag = next((i for i, e in enumerate(events) if e.get('kind') == 'touch' and e.get('x') == 420), None)
    if drag is None:
        fail('no pan')
    drawing = 0
    flat = [0, 0]  # flat road passes before and after the pan
    waiting = None  # a frame whose map GL drew: its road pass and its drawn labels to come
    placed = 0  # the names the last frame whose map GL drew placed into the lists
    for i, e in enumerate(events):
        kind = e.get('kind')
        if kind == 'map_renderer' and e.get('renderer') == 'gl' and e.get('frame') == 'composed':
            waiting = 'road pass'
        elif kind == 'dyna_road_pass':
            if waiting == 'road pass':
                if e['names'] < NAMES:
                    fail('a frame whose map GL drew placed %d names (at least %d)' % (e['names'], NAMES))
                waiting = 'drawn'
                drawing += 1
                placed = e['names']
            elif e['roads'] != 0 or e['names'] != 0 or e['shields'] != 0 or e['kept_names'] > placed:
                fail('a frame that draws no lists was offered %d roads, placed %d names and %d shields, kept %d'
                     % (e['roads'], e['names'], e['shields'], e['kept_names']))
            if e.get('view') == 'flat':
                flat[0 if i < drag else 1] += 1
        elif kind == 'dyna_text' and waiting == 'drawn' and e['drawn'] > 0:
            waiting = None
    if waiting == 'drawn':
        fail('a frame whose map GL drew drew none of its labels')
    if min(flat) == 0:
        fail('no flat road pass before and after the pan (%d, %d)' % tuple(flat))
    print('check_gl_road_labels: %d frames drew the lists; %d and %d flat road passes placed nothing'
          % (drawing, flat[0], flat[1]))


def check_screen(run):
    for snap, named in (('soft_flat', True), ('soft_panned', True), ('names_off', False), ('names_on', True)):
        path = os.path.join(run, snap + '.png')
        if not os.path.isfile(path):
            fail('no frame ' + path)
        pixels = colour_counts(path, AREA_NAMES, (TEXT,), TEXT_TOLERANCE)[0]
        print('check_gl_road_labels: %s: %d name pixels' % (snap, pixels))
        if named and pixels < NAME_PIXELS:
            fail('%s shows %d name pixels (at least %d)' % (snap, pixels, NAME_PIXELS))
        if not named and pixels > OFF_PIXELS:
            fail('%s shows %d name pixels with the road names off (at most %d)' % (snap, pixels, OFF_PIXELS))


def main():
    run = run_folder(__doc__)
    if run is None:
        sys.exit(2)
    check_lists(read_journal(run))
    check_screen(run)


if __name__ == '__main__':
    main()
