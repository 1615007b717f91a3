#!/usr/bin/env python3
"""Checks the road names of the label lists in the gl_road_labels journey.

The flat software frames: the journal's dyna_road_pass entries of the map
window. Before the drag a frame's road drawing placed at least NAMES names.
After it a frame re-projected the kept names: at least KEPT of them, and
every name two consecutive entries share (same text, same map anchor) stands
where the map moved it: its box moved by the pan between the two views'
centres (in each view's map units per pixel), within SLACK pixels.

The tilted frame the GL map composed (map_renderer gl, 3d, composed): its last
dyna_text entry holds road names (kind 1) and drew at least DRAWN of them,
no two drawn boxes overlap (shrunk by a pixel), and on snap composed_3d the
drawn names' text colours are at least DENSER times as dense inside their
boxes as in the rest of the map area.

usage: check_gl_road_labels.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import box_densities, read_journal, read_png, run_folder

NAMES = 5
KEPT = 3
SLACK = 2
DRAWN = 3
KIND_ROAD_NAME = 1
AREA = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
TOLERANCE = 8  # the 16-bit frame's steps of a 24-bit colour
DENSER = 3.0


def fail(message):
    print('check_gl_road_labels: ' + message)
    sys.exit(1)


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def shrunk(b):
    return (b[0] + 1, b[1] + 1, b[2] - 1, b[3] - 1)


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


def check_composed(run, events):
    composed = any(e.get('kind') == 'map_renderer' and e.get('renderer') == 'gl' and e.get('view') == '3d' and
                   e.get('frame') == 'composed' for e in events)
    if not composed:
        fail('no tilted frame of the GL map composed into the software frame')
    entry = None
    for e in events:
        if e.get('kind') == 'dyna_text' and e.get('view') == '3d' and e.get('road_names', 0) > 0:
            entry = e
    if entry is None:
        fail('no tilted frame drew road names from its lists')
    names = [l for l in entry['labels'] if l['kinds'] & KIND_ROAD_NAME]
    if len(names) < DRAWN:
        fail('the tilted frame drew %d road names, fewer than %d' % (len(names), DRAWN))
    boxes = [l['box'] for l in entry['labels']]
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if overlap(shrunk(a), b):
                fail('label boxes %s and %s overlap' % (a, b))
    colours = {((l['colour'] >> 16) & 0xFF, (l['colour'] >> 8) & 0xFF, l['colour'] & 0xFF) for l in names}
    rows = read_png(run + '/composed_3d.png')[2]
    hits_in, inside, outside = box_densities(rows, AREA, [l['box'] for l in names], colours, TOLERANCE)
    if hits_in == 0 or inside < DENSER * outside:
        fail('road-name text is not where the lists put it: %.3f in the boxes, %.3f outside' % (inside, outside))
    print('check_gl_road_labels: %d road names drawn on the tilted GL map (%.3f vs %.3f)' %
          (len(names), inside, outside))


def main():
    run = run_folder(__doc__)
    if run is None:
        sys.exit(2)
    events = read_journal(run)
    check_pan(events)
    check_composed(run, events)


if __name__ == '__main__':
    main()
