#!/usr/bin/env python3
"""Checks the extruded footprints of the gl_footprints journey.

The data set has no 3-D city, so after the 3-D button's tap the journal must
show the tilted map drawn through GL by the GL frame driver (map_renderer:
renderer gl, view 3d, frame window), its city_frame entries with the 3-D
data not ready (readiness below READY) and no city drawn, and
building_footprints entries from the building layer: at most, at least
FOOTPRINTS footprints extruded, the tallest above the default height
(heights from the source), with roof and wall indices.
The tilted frames (snaps footprints, footprints_near) must show the
buildings standing: the prisms are drawn 80 % opaque over the map, so their
walls show as greys of the two wall colours blended over the ground (lit
walls in LIT, walls in shade in SHADE), each on at least WALL_PIXELS of the
map area (walls seen from two sides). The flat frames before and after
(snaps flat, flat_again) have next to none of them.

usage: check_gl_footprints.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, read_journal, read_png, run_folder, snap_measures

FOOTPRINTS = 120  # only the footprints that can reach the window are counted
DEFAULT_HEIGHT = 12
READY = 2
AREA_3D = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
# The wall colours (204 and 179 grey at alpha 204) over the ground's light
# colours: greys whose channels differ by at most GREY.
LIT = (200, 219)
SHADE = (175, 199)
GREY = 8
WALL_PIXELS = 3000
FLAT_SHARE = 0.15  # a flat frame has at most this share of the tilted frame's wall pixels


def wall_pixels(path):
    """The map area's pixels of lit walls and of walls in shade."""
    _, _, rows = read_png(path)
    left, top, right, bottom = AREA_3D
    counts = [0, 0]
    for row in rows[top:bottom]:
        for r, g, b in row[left:right]:
            if max(r, g, b) - min(r, g, b) > GREY:
                continue
            if LIT[0] <= r <= LIT[1]:
                counts[0] += 1
            elif SHADE[0] <= r <= SHADE[1]:
                counts[1] += 1
    return counts


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    events = after_touch(journal, 'btn3DView')
    renderer = None
    for e in events:
        if e.get('kind') == 'map_renderer' and e.get('view') == '3d':
            renderer = (e.get('renderer'), e.get('view'), e.get('frame'))
    ok = True
    print('check_gl_footprints: map renderer of the tilted view: %s' % (renderer,))
    if renderer != ('gl', '3d', 'window'):
        ok = False
    cities = [e for e in events if e.get('kind') == 'city_frame']
    readiness = sorted({e.get('readiness') for e in cities})
    drawn = [e for e in cities if e.get('city') or e.get('models', 0) > 0]
    print('check_gl_footprints: %d city frames, readiness %s, %d drew the city' % (len(cities), readiness, len(drawn)))
    if not cities or drawn or any(e.get('readiness', READY) >= READY for e in cities):
        ok = False
    footprints = [e for e in events if e.get('kind') == 'building_footprints']
    best = max(footprints, key=lambda e: e.get('footprints', 0), default={})
    print('check_gl_footprints: %d building layer entries; at most %d footprints, tallest %d m, '
          '%d roof and %d wall indices' % (len(footprints), best.get('footprints', 0), best.get('tallest', 0),
                                           best.get('roof_indices', 0), best.get('wall_indices', 0)))
    if (best.get('footprints', 0) < FOOTPRINTS or best.get('tallest', 0) <= DEFAULT_HEIGHT or
            best.get('roof_indices', 0) <= 0 or best.get('wall_indices', 0) <= 0):
        ok = False
    snaps = ('flat', 'footprints', 'footprints_near', 'flat_again')
    frames = snap_measures(run, snaps, wall_pixels, 'check_gl_footprints: wall pixels (lit, in shade)')
    if frames is None:
        return 1
    for snap in ('footprints', 'footprints_near'):
        if min(frames[snap]) < WALL_PIXELS:
            ok = False
    for snap in ('flat', 'flat_again'):
        if sum(frames[snap]) > FLAT_SHARE * sum(frames['footprints']):
            ok = False
    return 0 if ok else 1


sys.exit(main())
