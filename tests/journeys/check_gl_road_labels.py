#!/usr/bin/env python3
"""Checks the road names of the label lists in the gl_road_labels journey.

The flat software frames: the journal's dyna_road_pass entries of the map
window. Before the drag a frame's road drawing placed at least NAMES names.
After it a frame re-projected the kept names: at least KEPT of them, and
every name two consecutive entries share (same text, same map anchor) stands
where the map moved it: its box moved by the pan between the two views'
centres (in each view's map units per pixel), within SLACK pixels.

No running frame composes the GL map into the software frame (a tilted view
in render mode 1 is a GL frame of its own), so no frame draws the lists; the
journey checks that they are filled and kept.

usage: check_gl_road_labels.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import read_journal, run_folder

NAMES = 5
KEPT = 3
SLACK = 2


def fail(message):
    print('check_gl_road_labels: ' + message)
    sys.exit(1)


def check_pan(events):
    drag = next((i for i, e in enumerate(events) if e.get('kind') == 'touch' and e.get('x') == 420), None)
    passes = [(i, e) for i, e in enumerate(events) if e.get('kind') == 'dyna_road_pass' and e.get('view') == 'flat']
    if not passes:
        fail('no dyna_road_pass entry of a flat view')
    window = passes[0][1]['window']
    passes = [(i, e) for i, e in passes if e['window'] == window]
    before = [e for i, e in passes if drag is None or i < drag]
    if not before or max(e['names'] for e in before) < NAMES:
        fail('the road drawing placed fewer than %d names before the pan' % NAMES)
    after = [e for i, e in passes if drag is not None and i > drag]
    if not any(e['reprojected'] and e['kept_names'] >= KEPT and e['centre'] != before[-1]['centre'] for e in after):
        fail('no frame after the pan kept %d names of the last view' % KEPT)
    compared = 0
    for (_, a), (_, b) in zip(passes, passes[1:]):
        if not b['reprojected'] or a['units_per_pixel'] != b['units_per_pixel']:
            continue
        ux, uy = b['units_per_pixel']
        dx = (a['centre'][0] - b['centre'][0]) / ux
        dy = (b['centre'][1] - a['centre'][1]) / uy
        old = {(n['text'], tuple(n['anchor'])): n['box'] for n in a['road_names']}
        for n in b['road_names']:
            box = old.get((n['text'], tuple(n['anchor'])))
            if box is None:
                continue
            compared += 1
            mx, my = n['box'][0] - box[0], n['box'][1] - box[1]
            if abs(mx - dx) > SLACK or abs(my - dy) > SLACK:
                fail('%s moved by (%d, %d), the map by (%.1f, %.1f)' % (n['text'], mx, my, dx, dy))
    if compared == 0:
        fail('no kept name to compare between two views')
    print('check_gl_road_labels: %d kept names moved with the map' % compared)


def main():
    run = run_folder(__doc__)
    if run is None:
        sys.exit(2)
    events = read_journal(run)
    check_pan(events)


if __name__ == '__main__':
    main()
