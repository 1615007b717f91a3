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
the flat frame before the tilt (snap flat) shows next to none of them. The
plates stand in their frames: of the plate's pixels below the sky band at
least IN_FRAMES lie in the frames of the journal's building_labels entry in
force at the snap (1.0 now; 0.01 and 0 when the quads were drawn as many rows
below their frames as the tilted view starts below the screen's top).

usage: check_gl_building_labels.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import after_touch, colour_counts, colour_near, read_journal, read_png, run_folder, snap_measures

FRAMES = 2
DRAWN = 1
AREA = (80, 70, 720, 380)  # the tilted map below its horizon, between the buttons
# The day plate's fill and edge as the 16-bit frame shows them.
PLATE = ((255, 247, 214), (123, 93, 41))
TOLERANCE = 10
PLATE_PIXELS = 1000
EDGE_PIXELS = 50  # 65 in labels_near, whose plates are small, now that they stand in their frames
IN_FRAMES = 0.9
SKY_ROWS = 70  # the tilted map's top row on the map page
FLAT_PIXELS = 100
WIDEST = 400


def in_frames(path, frames):
    """The share of the plate's pixels below the sky band that lie in the frames."""
    rows = read_png(path)[2]
    inside = total = 0
    for y in range(SKY_ROWS, len(rows)):
        for x in range(len(rows[0])):
            if any(colour_near(rows[y][x][:3], c, TOLERANCE) for c in PLATE):
                total += 1
                inside += any(f[0] <= x <= f[2] and f[1] <= y <= f[3] for f in frames)
    return inside / float(max(total, 1)), total


def plates_in_their_frames(run, events):
    """Each tilted snap's plates lie in the frames the journal gives at the snap."""
    ok = True
    zoom = next((i for i, e in enumerate(events) if e.get('kind') == 'touch' and e.get('control') == 'btnZoomIn'),
                len(events))
    for snap, spell in (('labels', events[:zoom]), ('labels_near', events[zoom:])):
        entries = [e for e in spell if e.get('kind') == 'building_labels' and e.get('at')]
        if not entries:
            print('check_gl_building_labels: %s: no building_labels entry with frames' % snap)
            ok = False
            continue
        share, total = in_frames(os.path.join(run, snap + '.png'), entries[-1]['at'])
        print('check_gl_building_labels: %s: %.2f of %d plate pixels in the %d frames' %
              (snap, share, total, len(entries[-1]['at'])))
        ok = ok and share >= IN_FRAMES
    return ok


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
    ok = plates_in_their_frames(run, events) and ok
    return 0 if ok else 1


sys.exit(main())
