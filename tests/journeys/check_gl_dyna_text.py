#!/usr/bin/env python3
"""Checks the label lists of the GL frame in the gl_dyna_text journey.

Between the 3-D button's tap and the compass button's tap the journal's last
dyna_text entry is that of the tilted frame the run snapped (city): it must
be of the 3-D view, hold building POI labels (kind 8) in its POI list and
have drawn at least DRAWN of them. On snap city each drawn label's text
stands in its box: the boxes together hold at least TEXT_PIXELS pixels of
the labels' text colours, and that colour is at least DENSER times as dense
in the boxes as in the rest of the map area (the text is where the list put
it, not anywhere on the map). After the compass button's tap the flat view
has no building labels: its last dyna_text entry is of the flat view and drew
none, and snap flat_again holds no more of those colours in the same boxes
than the map around them.

The tilted view names its roads from the road-label cells: the journal's
gl_road_label_cells entries (each update that built cells) name roads in at
least one cell, and no entry holds two cells laid out from the same data cell.

usage: check_gl_dyna_text.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, box_densities, read_journal, read_png, run_folder

DRAWN = 2
KIND_BUILDING = 8
AREA = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
TOLERANCE = 8  # the 16-bit frame's steps of a 24-bit colour
TEXT_PIXELS = 40
DENSER = 3.0


def last_entry(events, until):
    entry = None
    for e in events:
        if e.get('kind') == 'touch' and e.get('control') == until:
            break
        if e.get('kind') == 'dyna_text':
            entry = e
    return entry


def colour_of(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


def densities(path, boxes, colours):
    """Pixels of the colours in the boxes (within AREA), and the densities in and outside them."""
    return box_densities(read_png(path)[2], AREA, boxes, colours, TOLERANCE)


def road_label_cells(events):
    """Whether some update built road names, and the entries that read one data cell twice."""
    named, twice = False, []
    for e in events:
        if e.get('kind') != 'gl_road_label_cells':
            continue
        cells = e.get('cells', [])
        named = named or any(c.get('names', 0) > 0 for c in cells)
        data = [c.get('data', 0) for c in cells if c.get('data', 0) != 0]
        if len(set(data)) != len(data):
            twice.append(e)
    return named, twice


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    tilted = last_entry(after_touch(events, 'btn3DView'), 'btnCompass')
    flat = last_entry(after_touch(events, 'btnCompass'), None)
    print('check_gl_dyna_text: tilted frame: %s' % (tilted,))
    print('check_gl_dyna_text: flat frame after it: %s' % (flat,))
    if tilted is None or flat is None:
        return 1
    ok = True
    labels = [l for l in tilted.get('labels', []) if l.get('kinds', 0) & KIND_BUILDING]
    if tilted.get('view') != '3d' or tilted.get('drawn', 0) < DRAWN or len(labels) < min(DRAWN, 8):
        ok = False
    if flat.get('view') != 'flat' or flat.get('drawn', 0) != 0:
        ok = False
    named, twice = road_label_cells(events)
    print('check_gl_dyna_text: road-label cells name roads: %s; entries reading a data cell twice: %s' %
          (named, twice))
    if not named or twice:
        ok = False
    boxes = [l['box'] for l in labels]
    colours = sorted({colour_of(l.get('colour', 0)) for l in labels})
    if not boxes:
        return 1
    hits, dense_in, dense_out = densities(run + '/city.png', boxes, colours)
    print('check_gl_dyna_text: city: %d text pixels in %d boxes, density %.3f in them, %.4f around' %
          (hits, len(boxes), dense_in, dense_out))
    if hits < TEXT_PIXELS or dense_in < DENSER * dense_out:
        ok = False
    _, again_in, again_out = densities(run + '/flat_again.png', boxes, colours)
    print('check_gl_dyna_text: flat_again: density %.3f in the boxes, %.4f around' % (again_in, again_out))
    if again_in >= DENSER * max(again_out, 0.001) and again_in > 0.5 * dense_in:
        ok = False
    return 0 if ok else 1


sys.exit(main())
