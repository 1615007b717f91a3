#!/usr/bin/env python3
"""Checks the 3-D city drawn from the models' buffer objects (gl_buffer_objects).

The journal must show the host's settings of the control value "buffer
objects on": 1 taken (answer 0, in force 1), 2 refused (answer -1, 1 kept)
and 0 taken (answer 0, in force 0), in that order (gl_host entries, op
buffer_objects); and the city frames (city_frame entries that drew the city)
drawing no model from buffer objects, then every fetched landmark from them
(at least MODELS), then none again.
The frames of the tilted map, in its area below the horizon, are the same
pixel for pixel whether the models come from client memory (snaps
client_arrays, client_arrays_again) or from their buffer objects (snap
buffer_objects).

usage: check_gl_buffer_objects.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import differing_pixels, read_journal, run_folder

MODELS = 1
AREA_3D = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
SNAPS = ('client_arrays', 'buffer_objects', 'client_arrays_again')


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    answers = [(e.get('asked'), e.get('result'), e.get('in_force')) for e in journal
               if e.get('kind') == 'gl_host' and e.get('op') == 'buffer_objects']
    ok = True
    print('check_gl_buffer_objects: the host set buffer objects on (asked, answer, in force): %s' % answers)
    if answers != [(1, 0, 1), (2, -1, 1), (0, 0, 0)]:
        ok = False
    # The city frames in journal order (an entry is written when its counts
    # change; a setting's first frames come before its gl_host entry): runs of
    # frames without and with models from buffer objects.
    frames = [e for e in journal if e.get('kind') == 'city_frame' and e.get('city')]
    runs = []
    for e in frames:
        on = e.get('from_buffers', -1) > 0
        if not runs or runs[-1][0] != on:
            runs.append((on, []))
        runs[-1][1].append(e)
    print('check_gl_buffer_objects: city frames (from buffer objects, fetched landmarks) by run: %s' %
          [[(e.get('from_buffers'), e.get('fetched')) for e in run[:4]] for _, run in runs])
    if [on for on, _ in runs] != [False, True, False] or any(e.get('from_buffers') != 0 for e in runs[0][1]):
        ok = False
    else:
        # Buffer objects on: every landmark fetched and drawn is drawn from its buffers.
        on = runs[1][1]
        if max(e['from_buffers'] for e in on) < MODELS or any(e['from_buffers'] != e.get('fetched') for e in on):
            ok = False
    for a, b in ((SNAPS[0], SNAPS[1]), (SNAPS[1], SNAPS[2])):
        pa, pb = os.path.join(run, a + '.png'), os.path.join(run, b + '.png')
        if not (os.path.isfile(pa) and os.path.isfile(pb)):
            print('check_gl_buffer_objects: no frame %s or %s' % (pa, pb))
            return 1
        n = differing_pixels(pa, pb, AREA_3D)
        print('check_gl_buffer_objects: %s against %s: %d pixels of the map area differ' % (a, b, n))
        if n != 0:
            ok = False
    return 0 if ok else 1


sys.exit(main())
