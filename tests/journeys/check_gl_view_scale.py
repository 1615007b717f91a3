#!/usr/bin/env python3
"""Checks the host's GL view of the map window of the gl_view_scale journey.

The journal: the host's four view_scale calls and its view_scale_off are
answered with 0 (gl_host entries), and every call is heard in GL frames
(gl_view_scale entries, at least one frame each, in the calls' order). In
every frame the map was drawn with the window's own camera: no overlay camera
was left over from the frame before (overlay_before 0) and the camera is the
one of the call's first frame (same_camera). Per call, the map module's
answer (slot 103) and what followed it:
- flat (mode 0, camera 0): answered 0, no overlay camera, scales 1.0, the
  ground as the window's camera shows it;
- camera 30 (mode 1, scales 1.5 and 2): answered 0, the mode kept, the
  overlay camera in force at pitch 30 without rotation, the projection kept
  (no camera distance), the scales the host's, and 100 m of ground as wide as
  under the window's camera and foreshortened north-south by the cosine of
  30 degrees (within COSINE_SLACK);
- a scale of 0 (mode 2): refused (-1), the kept mode and the scales as they
  were, no overlay camera.
The frames: the host's magenta square is drawn flat at its size (snaps flat
and flat_again, SIDE x SIDE within 1 px); under the overlay camera (snap
overlay) it lies on the ground, as wide and SIDE x cos 30 high (within 2 px);
without the host drawing (snaps before and after) there is none, and the map
is the same pixel for pixel, as are the two flat frames.

usage: check_gl_view_scale.py RUN_FOLDER_OR_JOURNAL
"""
import math
import os
import sys

from journey_check import read_journal, read_png, run_folder

SIDE = 48
COSINE_SLACK = 0.06
COS30 = math.cos(math.radians(30))
CALLS = [  # mode, camera, result, mode kept, overlay, pitch, scale x and y in thousandths
    (0, 0, 0, 0, 0, 0, 1000, 1000),
    (1, 30, 0, 1, 1, 30, 1500, 2000),
    (2, 30, -1, 1, 0, 0, 1500, 2000),
    (0, 0, 0, 0, 0, 0, 1000, 1000),
]


def magenta_box(path):
    """The bounding box (left, top, right, bottom) of the square's magenta
    pixels, or None."""
    _, _, px = read_png(path)
    box = None
    for y, row in enumerate(px):
        for x, p in enumerate(row):
            if p[0] > 240 and p[1] < 16 and p[2] > 240:
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x),
                                                        max(box[3], y))
    return box


def differing(a_path, b_path):
    _, _, a = read_png(a_path)
    _, _, b = read_png(b_path)
    return sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa[:3] != pb[:3])


def check_frames(frames):
    """The rules of one call's frames; the broken ones as text."""
    wrong = []
    mode, camera, result, kept, overlay, pitch, sx, sy = frames[0][0]
    for want, e in frames:
        got = (e.get('mode'), e.get('camera'), e.get('result'), e.get('mode_kept'), e.get('overlay'), e.get('pitch'),
               e.get('scale_x_milli'), e.get('scale_y_milli'))
        if got != want:
            wrong.append('frame %s: %s, wanted %s' % (e.get('frame'), got, want))
        if e.get('overlay_before') != 0 or e.get('same_camera') is not True:
            wrong.append('frame %s drew the map with another camera' % e.get('frame'))
        if e.get('rotation') != 0 or e.get('projection_kept') is not True or e.get('drawn') != 0:
            wrong.append('frame %s: rotation %s, projection kept %s, drawn %s' %
                         (e.get('frame'), e.get('rotation'), e.get('projection_kept'), e.get('drawn')))
        before, rows = e.get('rows_before'), e.get('rows')
        if e.get('columns') != e.get('columns_before') or not before:
            wrong.append('frame %s: ground columns %s, before %s' %
                         (e.get('frame'), e.get('columns'), e.get('columns_before')))
            continue
        ratio = rows / before
        if (overlay and abs(ratio - COS30) > COSINE_SLACK) or (not overlay and rows != before):
            wrong.append('frame %s: ground rows %s against %s under the window\'s camera' %
                         (e.get('frame'), rows, before))
    return wrong


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    ok = True
    answers = [(e.get('op'), e.get('result')) for e in journal if e.get('kind') == 'gl_host']
    print('check_gl_view_scale: the host\'s calls (op, answer): %s' % answers)
    if answers != [('view_scale', 0)] * 4 + [('view_scale_off', 0)]:
        ok = False
    # The frames of each call: those heard after the one before it was answered.
    groups, call = [], -1
    for e in journal:
        if e.get('kind') == 'gl_view_scale' and e.get('frame') == 0:
            call += 1
            groups.append([])
        if e.get('kind') == 'gl_view_scale' and 0 <= call < len(CALLS):
            groups[call].append((CALLS[call], e))
    print('check_gl_view_scale: frames heard per call: %s' % [len(g) for g in groups])
    if len(groups) != len(CALLS) or any(not g for g in groups):
        ok = False
    for g in groups:
        for w in check_frames(g):
            print('check_gl_view_scale: %s' % w)
            ok = False
    boxes = {name: magenta_box(os.path.join(run, name + '.png'))
             for name in ('before', 'flat', 'overlay', 'flat_again', 'after')}
    print('check_gl_view_scale: the square (left, top, right, bottom): %s' % boxes)
    for name in ('before', 'after'):
        if boxes[name] is not None:
            ok = False
    for name in ('flat', 'flat_again', 'overlay'):
        box = boxes[name]
        if box is None:
            ok = False
            continue
        width, height = box[2] - box[0] + 1, box[3] - box[1] + 1
        tall = SIDE * COS30 if name == 'overlay' else SIDE
        if abs(width - SIDE) > 1 or abs(height - tall) > (2 if name == 'overlay' else 1):
            print('check_gl_view_scale: %s: the square is %d x %d' % (name, width, height))
            ok = False
    for a, b in (('before', 'after'), ('flat', 'flat_again')):
        n = differing(os.path.join(run, a + '.png'), os.path.join(run, b + '.png'))
        print('check_gl_view_scale: %s and %s differ in %d pixels' % (a, b, n))
        if n != 0:
            ok = False
    print('check_gl_view_scale: %s' % ('passed' if ok else 'FAILED'))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
