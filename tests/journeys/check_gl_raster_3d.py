#!/usr/bin/env python3
"""Checks the tilted and turned map drawn from raster tiles in the gl_raster_3d journey.

The script writes the map-state record's render mode: 1 (GL from raster
tiles), 2 (GL buffer objects), 0 (software), 1, 0 and 2; the journal's
map_state entries must give the answer 0 each time, in that order. After the
first switch to mode 1 the journal's map_renderer entries must show GL's
window frame drawing the flat view and then, after the 3-D button, the tilted
view from raster tiles (path raster_tiles, tiles in view), never from buffer
objects and never the software frame of the tilted view once its tiles were
drawn (the flat view after the compass may have the software frame stand in
while its tiles load: its first frames then spend their time budget); after
the second switch to mode 1 the tilted view again and then the flat one,
each from raster tiles; after the last switch, from buffer objects.

The pictures: the tilted frame from raster tiles (raster_3d) shows the tiles
on the tilted ground (at least ROAD_PIXELS_3D road pixels under the horizon,
and most of the map changed against the flat frame raster_flat), the 3-D
city's buildings standing on them (BUILDING_PIXELS grey prism pixels) and the
label passes' names (NAME_PIXELS pixels of the names' colour): the names the
tilted frame of buffer objects (gl_3d) shows, the same POI names and road names
from the same road-label cells, so that their pixels of the names' colour are
within NAME_RATIO of each other (a name may fall to a neighbour where the two
frames' projections put an anchor a pixel apart). Its rows above
the tilted map (SKY_ROWS) are the sky band the host draws on the map's
background, as in the tilted frame of buffer objects (gl_3d): no road pixel of
the flat picture stays there, and at most SKY_DIFFERENT of their pixels differ
from gl_3d's (the buttons over them are the same). The tilted frame shows
the ground of the tilted buffer-object frame of the same view (gl_3d): the
river's pixels lie on its river's within SHIFT px, both ways, but for
WATER_MISSING of them (the tiles are resampled on the tilted ground, and the
buildings of either frame hide what lies behind them), and the vehicle symbol
drawn over both stands on the same pixel within CAR_APART px. The tilted
software frame is drawn with other rules (footpaths, bridges over the river),
so it is not compared pixel by pixel; that the tiles lie on the view's ground
within 2 px is a unit test's
(ShaTinGlMap.TiltedRasterTilesLieOnTheSoftwareViewsGround). The turned flat
view from raster tiles (raster_heading) has the roads of the software frame of
that view (soft_heading) within SHIFT px, both ways: the turned tiles are
resampled, so a road's edge may blur by a pixel (MISSING_SHARE_TURNED of the
software frame's road pixels may lack a partner; the GL side as in
check_gl_raster.py).

The POIs' class symbols drawn over each GL picture (raster_heading, gl_flat
and the tilted raster_3d and gl_3d; the journal's last gl_symbols entry of the switch the
snap was taken in, before the road names were switched off) keep off the
names the GL labels drew: no drawn
symbol's box meets a name's box, the symbols changed no pixel inside the
names' boxes (covered_name_pixels; 5,453 in raster_heading when they were
drawn over the names), and the names' boxes hold at least NAME_PIXELS_BOXED
pixels of the names' colour on the snap (NAME_PIXELS_BOXED_3D in gl_3d, whose
names lie on the ground among the buildings). In raster_heading, where names
were seen covered, some symbols are left out for them.

The tilted frame of buffer objects lays its road names on the ground, and a
building standing in front of a road hides its name there: inside the road
names' character boxes (the last road_name_boxes of the entry's names),
the pixels the names changed (gl_3d against gl_3d_unnamed, the same view with
the road names switched off) are at least ROAD_NAME_PIXELS, and at most
ON_BUILDINGS of them lie where gl_3d_unnamed shows a building's roof or wall
(a road name on a grey bridge is on its road). A character keeps the symbols
off only where it shows: of the character boxes in the map area at least
CHARS_SHOWN hold a pixel the names changed (1.00 now; 0.45 when a character
behind a building kept its whole box).

In the tilted snaps (gl_3d, raster_3d) each box of a POI name the symbols
keep off (the entry's names before the road names' characters) that lies in
the map area by at least BOX_IN_AREA pixels holds at least BOX_NAME_PIXELS
pixels of the names' colour: the name is drawn in its box (none when the
quads were drawn as many rows below their boxes as the view starts below the
screen's top).

usage: check_gl_raster_3d.py RUN_FOLDER_OR_JOURNAL
"""
import math
import os
import sys

from check_gl_map import AREA_3D, BUILDING_PIXELS, MISSING_SHARE_GL, NAME_COLOUR, NAME_PIXELS, ROAD_PIXELS_3D, \
    SHIFT, SYMBOL_TOLERANCE, building, road, unmatched
from check_gl_switch import renderer_entries, same_roads, switched_as
from journey_check import car_symbol_centre, read_journal, read_png, run_folder

SWITCHES = [1, 2, 0, 1, 0, 2]
MISSING_SHARE_TURNED = 0.08  # 0.064 when the turned tiles first met the software frame
SKY_ROWS = 70  # the tilted map's top row on the map page
SKY_DIFFERENT = 0.01  # 0 now; the flat picture left there differed by 0.14, with 672 road pixels
CHANGED = 0.5  # share of the map's pixels the tilt changes (0.74)
WATER = (0xad, 0xd3, 0xde)  # the river's fill in the 16-bit frame
WATER_PIXELS = 10000
WATER_MISSING = 0.05  # 0.004 now; 0.52 when the window was prepared at the coarser style scale
CAR_APART = 2  # pixels; 52 when the raster window kept its perspective centre as anchor
NAME_RATIO = 0.8  # 0.99 now; 0.61 when the pitched frame drew its names only on the frames that collected them
NAME_PIXELS_BOXED = 300  # name-colour pixels inside the names' boxes of a snap
NAME_PIXELS_BOXED_3D = 100  # 904 now; 119 when the POI names stood 70 rows below their boxes
# The snaps over which the symbols are checked: the switch they were taken
# after (0 before the first), their view and rotation.
SYMBOL_SNAPS = (('raster_heading', 4, 'flat', 90), ('gl_flat', 6, 'flat', 0), ('gl_3d', 2, '3d', 90),
                ('raster_3d', 1, '3d', 90))
ROAD_NAME_PIXELS = 100  # 678 now; 1,274 when the names were drawn over the buildings
ON_BUILDINGS = 10  # 0 now; 475 when the names were drawn over the buildings
BUILDING_FACES = ((0xce, 0xcf, 0xce), (0xb5, 0xb2, 0xb5))  # the buildings' roofs and walls in the 16-bit frame
CHARS_SHOWN = 0.8
BOX_IN_AREA = 200
BOX_NAME_PIXELS = 40  # 296 and 232 now in the one box of the map area; 0 when the name stood 70 rows below it
WHO = 'check_gl_raster_3d'


def window_paths(spell):
    """The GL window frames' (view, path, tiles) of a spell, and whether software drew after a tilted raster frame."""
    paths, software_after = [], False
    for e in spell:
        if e.get('renderer') == 'gl' and e.get('frame') == 'window':
            paths.append((e.get('view'), e.get('path'), e.get('tiles', 0)))
        elif e.get('renderer') == 'software' and e.get('view') == '3d' and \
                any(v == '3d' and p == 'raster_tiles' for v, p, _ in paths):
            software_after = True
    return paths, software_after


def count(rows, test):
    left, top, right, bottom = AREA_3D
    return sum(1 for y in range(top, bottom) for x in range(left, right) if test(rows[y][x]))


def name_pixel(p):
    return all(abs(a - b) <= SYMBOL_TOLERANCE for a, b in zip(p[:3], NAME_COLOUR))


def names_as_buffer_objects(run, names):
    """The tilted raster frame shows about as many name pixels as the tilted frame of buffer objects."""
    objects = count(read_png(os.path.join(run, 'gl_3d.png'))[2], name_pixel)
    ratio = min(names, objects) / float(max(names, objects, 1))
    print('%s: name pixels: %d in raster_3d, %d in gl_3d, ratio %.2f' % (WHO, names, objects, ratio))
    return ratio >= NAME_RATIO


def sky_as_buffer_objects(run, tilted):
    """The rows above the tilted raster map hold no road and look as those of the tilted buffer-object frame."""
    objects = read_png(os.path.join(run, 'gl_3d.png'))[2]
    width = len(tilted[0])
    pixels = [(tilted[y][x][:3], objects[y][x][:3]) for y in range(SKY_ROWS) for x in range(width)]
    roads = sum(1 for p, _ in pixels if road(p) is not None)
    different = sum(1 for p, q in pixels if any(abs(a - b) > 24 for a, b in zip(p, q))) / float(len(pixels))
    print('%s: raster_3d above the map: %d road pixels, %.3f differ from gl_3d' % (WHO, roads, different))
    return roads == 0 and different <= SKY_DIFFERENT


def same_ground(tilted, objects):
    """The tilted raster frame shows the ground of the tilted buffer-object frame: its river and its vehicle."""
    ok = True
    water = [[[0 if tuple(p[:3]) == WATER else None for p in row] for row in rows] for rows in (tilted, objects)]
    hidden = [[building(p) or building(q) for p, q in zip(a, b)] for a, b in zip(tilted, objects)]
    for name, a, b in (('raster_3d', water[0], water[1]), ('gl_3d', water[1], water[0])):
        total, missing = unmatched(a, b, AREA_3D, hidden)
        print('%s: %s: %d river pixels, %d without a partner within %d px' % (WHO, name, total, missing, SHIFT))
        ok = ok and total >= WATER_PIXELS and missing <= WATER_MISSING * total
    cars = car_symbol_centre(tilted, AREA_3D), car_symbol_centre(objects, AREA_3D)
    print('%s: the vehicle symbol at %s in raster_3d, at %s in gl_3d' % (WHO, cars[0], cars[1]))
    return ok and None not in cars and math.hypot(cars[0][0] - cars[1][0], cars[0][1] - cars[1][1]) <= CAR_APART


def meet(a, b):
    return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]


def symbols_at_snap(events, spell, view, rotation):
    """The last gl_symbols entry of the view in a switch's spell before a display switch, or None."""
    at, switched, found = 0, False, None
    for e in events:
        if e.get('kind') == 'map_state':
            at, switched = at + 1, False
        elif e.get('kind') == 'display_switch':
            switched = True
        elif e.get('kind') == 'gl_symbols' and at == spell and not switched and e.get('view') == view and \
                e.get('rotation') == rotation:
            found = e
    return found


def symbols_keep_off_names(run, events):
    """Over every GL picture snapped the symbols keep off the GL labels' names."""
    ok = True
    for snap, spell, view, rotation in SYMBOL_SNAPS:
        e = symbols_at_snap(events, spell, view, rotation)
        if e is None:
            print('%s: %s: no gl_symbols entry' % (WHO, snap))
            ok = False
            continue
        names, drawn = e.get('names', []), e.get('drawn', [])
        over = sum(1 for d in drawn if any(meet(d, n) for n in names))
        rows = read_png(os.path.join(run, snap + '.png'))[2]
        boxed = set((x, y) for n in names for y in range(max(n[1], 0), min(n[3] + 1, len(rows)))
                    for x in range(max(n[0], 0), min(n[2] + 1, len(rows[0]))))
        named = sum(1 for x, y in boxed if name_pixel(rows[y][x]))
        print('%s: %s: %d symbols drawn, %d left out for %d name boxes, %d over a name, %d name pixels covered, '
              '%d name-colour pixels in the boxes' % (WHO, snap, len(drawn), e.get('kept_off'), len(names), over,
                                                       e.get('covered_name_pixels'), named))
        least = NAME_PIXELS_BOXED_3D if view == '3d' else NAME_PIXELS_BOXED
        ok = ok and over == 0 and e.get('covered_name_pixels') == 0 and named >= least
        if snap == 'raster_heading':
            ok = ok and e.get('kept_off', 0) > 0
    return ok


def standing(p):
    """Whether the pixel is of a building's roof or wall, not of a grey bridge, track or street."""
    return tuple(p[:3]) in BUILDING_FACES


def in_area(box):
    """The pixels of a box inside the tilted map area."""
    left, top, right, bottom = AREA_3D
    return max(0, min(box[2] + 1, right) - max(box[0], left)) * max(0, min(box[3] + 1, bottom) - max(box[1], top))


def poi_names_in_their_boxes(run, events):
    """In the tilted snaps every POI name box in the map area shows its name."""
    ok = True
    for snap, spell, view, rotation in SYMBOL_SNAPS:
        e = symbols_at_snap(events, spell, view, rotation) if view == '3d' else None
        if e is None:
            continue
        names = e.get('names', [])
        boxes = [b for b in names[:len(names) - e.get('road_name_boxes', 0)] if in_area(b) >= BOX_IN_AREA]
        rows = read_png(os.path.join(run, snap + '.png'))[2]
        counts = [sum(1 for y in range(max(b[1], 0), min(b[3] + 1, len(rows)))
                      for x in range(max(b[0], 0), min(b[2] + 1, len(rows[0]))) if name_pixel(rows[y][x]))
                  for b in boxes]
        print('%s: %s: name-colour pixels in the %d POI name boxes of the map area: %s' % (WHO, snap, len(boxes), counts))
        ok = ok and bool(boxes) and min(counts) >= BOX_NAME_PIXELS
    return ok


def road_names_behind_buildings(run, events):
    """The tilted road names of gl_3d lie on the ground: a building in front of them hides them."""
    e = symbols_at_snap(events, 2, '3d', 90)
    if e is None:
        print('%s: gl_3d: no gl_symbols entry' % WHO)
        return False
    chars = e.get('road_name_boxes', 0)
    boxes = e.get('names', [])[len(e.get('names', [])) - chars:] if chars > 0 else []
    named = read_png(os.path.join(run, 'gl_3d.png'))[2]
    bare = read_png(os.path.join(run, 'gl_3d_unnamed.png'))[2]
    height, width = len(named), len(named[0])
    boxed = set((x, y) for b in boxes for y in range(max(b[1], 0), min(b[3] + 1, height))
                for x in range(max(b[0], 0), min(b[2] + 1, width)))
    changed = [(x, y) for x, y in boxed if any(abs(a - b) > 24 for a, b in zip(named[y][x][:3], bare[y][x][:3]))]
    on_buildings = sum(1 for x, y in changed if standing(bare[y][x]))
    print('%s: gl_3d: %d road-name character boxes, %d pixels the names changed, %d of them on buildings' %
          (WHO, len(boxes), len(changed), on_buildings))
    mapped = [b for b in boxes if in_area(b) > 0]
    shown = sum(1 for b in mapped if any(named[y][x][:3] != bare[y][x][:3]
                                         for y in range(max(b[1], 0), min(b[3] + 1, height))
                                         for x in range(max(b[0], 0), min(b[2] + 1, width))))
    share = shown / float(max(len(mapped), 1))
    print('%s: gl_3d: %d of the %d character boxes in the map area show their character (%.2f)' %
          (WHO, shown, len(mapped), share))
    return len(changed) >= ROAD_NAME_PIXELS and on_buildings <= ON_BUILDINGS and mapped and share >= CHARS_SHOWN


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    ok = switched_as(events, SWITCHES, WHO)
    spells = renderer_entries(events)
    for i in (1, 4):
        paths, software_after = window_paths(spells[i] if i < len(spells) else [])
        print('%s: after switch %d: %s%s' % (WHO, i - 1, paths, ', then software tilted' if software_after else ''))
        views = [v for v, p, n in paths if p == 'raster_tiles' and n > 0]
        ok = ok and not software_after and all(p == 'raster_tiles' for _, p, _ in paths)
        ok = ok and (views[:2] == ['flat', '3d'] if i == 1 else views[:2] == ['3d', 'flat'])
    last, _ = window_paths(spells[-1])
    print('%s: after the last switch: %s' % (WHO, last))
    ok = ok and any(p == 'buffer_objects' for _, p, _ in last)
    rows = {name: read_png(os.path.join(run, name + '.png'))[2] for name in ('raster_flat', 'raster_3d')}
    tilted, flat = rows['raster_3d'], rows['raster_flat']
    roads = count(tilted, lambda p: road(p) is not None)
    buildings = count(tilted, building)
    names = count(tilted, name_pixel)
    left, top, right, bottom = AREA_3D
    changed = sum(1 for y in range(top, bottom) for x in range(left, right)
                  if any(abs(a - b) > 24 for a, b in zip(tilted[y][x][:3], flat[y][x][:3])))
    share = changed / float((bottom - top) * (right - left))
    print('%s: raster_3d: %d road pixels, %d building pixels, %d name pixels, %.2f of the map changed by the tilt' %
          (WHO, roads, buildings, names, share))
    ok = ok and roads >= ROAD_PIXELS_3D and buildings >= BUILDING_PIXELS and names >= NAME_PIXELS and share >= CHANGED
    ok = names_as_buffer_objects(run, names) and ok
    ok = sky_as_buffer_objects(run, tilted) and ok
    ok = same_ground(tilted, read_png(os.path.join(run, 'gl_3d.png'))[2]) and ok
    ok = same_roads(run, 'soft_heading', 'raster_heading', MISSING_SHARE_TURNED, MISSING_SHARE_GL, WHO) and ok
    ok = symbols_keep_off_names(run, events) and ok
    ok = road_names_behind_buildings(run, events) and ok
    ok = poi_names_in_their_boxes(run, events) and ok
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
