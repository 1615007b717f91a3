#!/usr/bin/env python3
"""Checks the road-number shields of the road_shields journey.

The data set gives Tai Po Road – Sha Tin the national number G9, whose shield
the style puts together from the shell's pictures: caps, the leading letter
and a digit, white on SHIELD_RED, WIDTH x HEIGHT pixels.

- The route window's route map (the journal's route_window entries, in the
  order of SNAPS; the map module answers 0 to both): with the map's road
  numbers off it draws no shield; switched on, it draws the G9 shield (a label
  of kind 2, the box's size the shield's), and in the picture the box is the
  shield: at least SHIELD_SHARE of its pixels SHIELD_RED, at least
  TEXT_PIXELS light ones (the number), and it stands on the road: at least
  ROAD_PIXELS of the pixels within RING of the box are in the road's fill
  colours (ROAD_FILLS: motorway, trunk).
- The map page's software frame (snap map) draws the same shield on the road
  through its label pass: a patch of SHIELD_RED of the shield's size, as
  dense, with as many road pixels around it.
- The map page follows the switch (snaps map_off and map_on, each taken after
  its switch and before that switch's route_window entry): the journal's last
  label_pass_shields entry of the map window before numbers_off has
  road-number mode 0 and no shield, and map_off shows no shield; the last one
  before numbers_on has mode 1 and the G9 shield, which map_on shows at the
  box the entry gives.
- The POI names follow their switch (display switches D bit 13, snaps
  map_pois_off and map_pois_on): the last label_pass_shields entry of the map
  window after the switch off counts no POI name, the last one after the
  switch on at least POI_NAMES, and the two pictures differ in at least
  CHANGED_PIXELS pixels.

usage: check_road_shields.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import colour_near, read_journal, read_png, run_folder

SNAPS = ('numbers_off', 'numbers_on')
NUMBER = 'G9'
KIND_SHIELD = 2
WIDTH, HEIGHT, SLACK = 25, 18, 2  # caps of 3, the letter 10, the digit 9
SHIELD_RED = (206, 40, 24)        # C8281E as the 16-bit picture holds it
TOLERANCE = 8
SHIELD_SHARE = 0.6
TEXT_PIXELS = 8
LIGHT = 180
RING = 8
ROAD_FILLS = ((239, 117, 140), (247, 162, 115))  # E8748A and F4A070 through 16 bits
ROAD_PIXELS = 100
MAP_WINDOW = 1  # the map page's window
POI_NAMES = 3
CHANGED_PIXELS = 300


def fail(message):
    print('check_road_shields: ' + message)
    return False


def box_measures(rows, box):
    """Red pixels and light pixels in the box, road pixels in the ring around it."""
    width, height = len(rows[0]), len(rows)
    left, top, right, bottom = box
    red = light = road = 0
    for y in range(max(0, top - RING), min(height, bottom + RING)):
        for x in range(max(0, left - RING), min(width, right + RING)):
            p = rows[y][x]
            if left <= x < right and top <= y < bottom:
                red += colour_near(p, SHIELD_RED, TOLERANCE)
                light += min(p) >= LIGHT
            else:
                road += any(colour_near(p, c, TOLERANCE) for c in ROAD_FILLS)
    return red, light, road


def is_shield(name, rows, box):
    red, light, road = box_measures(rows, box)
    area = (box[2] - box[0]) * (box[3] - box[1])
    print('check_road_shields: %s: box %s: %d of %d pixels shield red, %d light, %d road pixels around' %
          (name, box, red, area, light, road))
    ok = abs(box[2] - box[0] - WIDTH) <= SLACK and abs(box[3] - box[1] - HEIGHT) <= SLACK
    ok = ok and red >= SHIELD_SHARE * area and light >= TEXT_PIXELS
    return (ok or fail('%s: the box is no shield' % name)) and (road >= ROAD_PIXELS or
                                                                 fail('%s: the shield is not on the road' % name))


def red_patches(rows):
    """Bounding boxes (left, top, right, bottom, exclusive) of the connected patches of shield red."""
    width, height = len(rows[0]), len(rows)
    seen = set()
    patches = []
    for y in range(height):
        for x in range(width):
            if (x, y) in seen or not colour_near(rows[y][x], SHIELD_RED, TOLERANCE):
                continue
            stack, box = [(x, y)], [x, y, x, y]
            seen.add((x, y))
            while stack:
                px, py = stack.pop()
                box = [min(box[0], px), min(box[1], py), max(box[2], px), max(box[3], py)]
                for q in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= q[0] < width and 0 <= q[1] < height and q not in seen and \
                            colour_near(rows[q[1]][q[0]], SHIELD_RED, TOLERANCE):
                        seen.add(q)
                        stack.append(q)
            patches.append((box[0], box[1], box[2] + 1, box[3] + 1))
    return patches


def check_route_map(run, journal):
    entries = [e for e in journal if e.get('kind') == 'route_window']
    if len(entries) != len(SNAPS):
        return fail('%d route_window entries, not %d' % (len(entries), len(SNAPS)))
    ok = True
    for name, entry in zip(SNAPS, entries):
        if entry.get('result') != 0:
            ok = fail('%s: the map module answered %s' % (name, entry.get('result')))
            continue
        shields = [l for l in entry.get('labels', []) if l['kinds'] & KIND_SHIELD]
        print('check_road_shields: %s: shields drawn %s' % (name, [(l['text'], l['box']) for l in shields]))
        if name == 'numbers_off':
            ok = (not shields or fail('%s: shields drawn with the road numbers off' % name)) and ok
            continue
        numbered = [l for l in shields if l['text'] == NUMBER]
        if not numbered:
            ok = fail('%s: no %s shield drawn' % (name, NUMBER))
            continue
        _, _, rows = read_png('%s/%s.png' % (run, name))
        ok = is_shield(name, rows, numbered[0]['box']) and ok
    return ok


def shield_patches(rows):
    return [b for b in red_patches(rows)
            if abs(b[2] - b[0] - WIDTH) <= SLACK and abs(b[3] - b[1] - HEIGHT) <= SLACK]


def check_map(run):
    _, _, rows = read_png('%s/map.png' % run)
    sized = shield_patches(rows)
    if not sized:
        return fail('map: no patch of shield red of a shield\'s size')
    return any(is_shield('map', rows, b) for b in sized)


def map_shields_before(journal, snap):
    """The last label_pass_shields entry of the map window before the route_window entry of snap."""
    windows = [i for i, e in enumerate(journal) if e.get('kind') == 'route_window']
    end = windows[SNAPS.index(snap)] if len(windows) == len(SNAPS) else len(journal)
    heard = [e for e in journal[:end] if e.get('kind') == 'label_pass_shields' and e.get('window') == MAP_WINDOW]
    return heard[-1] if heard else None


def check_map_switch(run, journal):
    ok = True
    off = map_shields_before(journal, 'numbers_off')
    print('check_road_shields: map_off: label pass %s' % off)
    if off is None or off['road_number_mode'] != 0 or off['shields']:
        ok = fail('map_off: the label pass did not draw without shields in road-number mode 0')
    _, _, rows = read_png('%s/map_off.png' % run)
    drawn = [b for b in shield_patches(rows) if shield_measures_hold(rows, b)]
    if drawn:
        ok = fail('map_off: shields on the screen at %s with the road numbers off' % drawn)
    on = map_shields_before(journal, 'numbers_on')
    print('check_road_shields: map_on: label pass %s' % on)
    numbered = [s for s in (on or {}).get('shields', []) if s['text'] == NUMBER]
    if on is None or on['road_number_mode'] != 1 or not numbered:
        return fail('map_on: the label pass drew no %s shield in road-number mode 1' % NUMBER)
    # The entry's box holds a pixel of margin round the shield.
    left, top, right, bottom = numbered[0]['box']
    _, _, rows = read_png('%s/map_on.png' % run)
    return is_shield('map_on', rows, (left + 1, top + 1, right, bottom)) and ok


def map_pass_after_switch(journal, on):
    """The last label_pass_shields entry of the map window after the POI-name switch to on, before the next switch."""
    marks = [i for i, e in enumerate(journal) if e.get('kind') == 'display_switch' and e.get('switch') == 'poi_names']
    starts = [i for i in marks if journal[i].get('on') == on]
    if not starts:
        return None
    later = [i for i in marks if i > starts[-1]]
    end = later[0] if later else len(journal)
    heard = [e for e in journal[starts[-1]:end] if e.get('kind') == 'label_pass_shields' and e.get('window') == MAP_WINDOW]
    return heard[-1] if heard else None


def check_poi_switch(run, journal):
    ok = True
    off, on = map_pass_after_switch(journal, False), map_pass_after_switch(journal, True)
    print('check_road_shields: POI names off: %s; on: %s' % (off and off.get('poi_names'), on and on.get('poi_names')))
    if off is None or off.get('poi_names') != 0:
        ok = fail('map_pois_off: the label pass drew POI names with their switch off')
    if on is None or on.get('poi_names', 0) < POI_NAMES:
        ok = fail('map_pois_on: the label pass drew fewer than %d POI names with their switch on' % POI_NAMES)
    _, _, off_rows = read_png('%s/map_pois_off.png' % run)
    _, _, on_rows = read_png('%s/map_pois_on.png' % run)
    changed = sum(1 for a, b in zip(off_rows, on_rows) for p, q in zip(a, b) if p != q)
    print('check_road_shields: %d pixels differ between map_pois_off and map_pois_on' % changed)
    if changed < CHANGED_PIXELS:
        ok = fail('the map page did not change with the POI names (%d pixels)' % changed)
    return ok


def shield_measures_hold(rows, box):
    red, light, _ = box_measures(rows, box)
    return red >= SHIELD_SHARE * (box[2] - box[0]) * (box[3] - box[1]) and light >= TEXT_PIXELS


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    ok = check_route_map(run, journal)
    ok = check_map(run) and ok
    ok = check_map_switch(run, journal) and ok
    ok = check_poi_switch(run, journal) and ok
    return 0 if ok else 1


sys.exit(main())
