#!/usr/bin/env python3
"""Checks the framed building labels of the gl_building_labels journey.

After the 3-D button's tap the journal must show building_labels entries with
the style's building plates as frame templates (at least FRAMES), at least
DRAWN labels drawn and as many of them on a frame texture, and city_frame
entries that handed at least one building name to the labels; no drawn
label's frame is wider than WIDEST (a name's frame follows its row's scale,
kept to a readable size, never one that covers the screen). The tilted
frames (snaps labels and labels_near) must show the plates: at least
PLATE_PIXELS of the plate's fill and EDGE_PIXELS of its edge in the map area;
the flat frame before the tilt (snap flat) shows next to none of them.

usage: check_gl_building_labels.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, colour_counts, read_journal, run_folder, snap_measures

FRAMES = 2
DRAWN = 1
AREA = (80, 70, 720, 380)  # the tilted map below its horizon, between the buttons
# The day plate's fill and edge as the 16-bit frame shows them.
PLATE = ((255, 247, 214), (123, 93, 41))
TOLERANCE = 10
PLATE_PIXELS = 1000
EDGE_PIXELS = 100
FLAT_PIXELS = 100
WIDEST = 400


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = after_touch(read_journal(run), 'btn3DView')
    labels = [e for e in events if e.get('kind') == 'building_labels']
    cities = [e for e in events if e.get('kind') == 'city_frame']
    best = max(labels, key=lambda e: (e.get('framed', 0), e.get('drawn', 0)), default={})
    names = max((e.get('names', 0) for e in cities), default=0)
    print('check_gl_building_labels: %d label entries; at best %d kept, %d drawn, %d framed on %d frame templates: %s' %
          (len(labels), best.get('kept', 0), best.get('drawn', 0), best.get('framed', 0), best.get('frames', 0),
           best.get('names', [])))
    print('check_gl_building_labels: at most %d building names handed to the labels' % names)
    widest = max((r[2] - r[0] + 1 for e in labels for r in e.get('at', [])), default=0)
    print('check_gl_building_labels: the widest frame drawn: %d pixels' % widest)
    ok = (best.get('frames', 0) >= FRAMES and best.get('drawn', 0) >= DRAWN and
          best.get('framed', 0) >= best.get('drawn', 0) and names >= 1 and widest <= WIDEST)
    frames = snap_measures(run, ('flat', 'labels', 'labels_near'), lambda p: colour_counts(p, AREA, PLATE, TOLERANCE),
                           'check_gl_building_labels: plate pixels (fill, edge)')
    if frames is None:
        return 1
    for snap in ('labels', 'labels_near'):
        fill, edge = frames[snap]
        if fill < PLATE_PIXELS or edge < EDGE_PIXELS:
            ok = False
    if sum(frames['flat']) > FLAT_PIXELS:
        ok = False
    return 0 if ok else 1


sys.exit(main())
