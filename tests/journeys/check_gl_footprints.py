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
buildings standing: the three building colours (roofs, walls lit and walls
in shade) cover at least BUILDING_PIXELS of the map area, both wall colours
at least WALL_PIXELS (walls seen from two sides). The flat frames before
and after (snaps flat, flat_again) have next to none of them.

usage: check_gl_footprints.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, colour_counts, read_journal, run_folder, snap_measures

FOOTPRINTS = 300
DEFAULT_HEIGHT = 12
READY = 2
AREA_3D = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
# The GL state's building colours as the 16-bit frame shows them.
BUILDING_COLOURS = ((231, 231, 231), (206, 207, 206), (181, 178, 181))
TOLERANCE = 2
BUILDING_PIXELS = 8000
WALL_PIXELS = 1000
FLAT_SHARE = 0.1  # a flat frame has at most this share of the tilted frame's building pixels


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
    frames = snap_measures(run, snaps, lambda p: colour_counts(p, AREA_3D, BUILDING_COLOURS, TOLERANCE),
                           'check_gl_footprints: building colour pixels (roof, lit wall, wall in shade)')
    if frames is None:
        return 1
    for snap in ('footprints', 'footprints_near'):
        c = frames[snap]
        if sum(c) < BUILDING_PIXELS or c[1] < WALL_PIXELS or c[2] < WALL_PIXELS:
            ok = False
    for snap in ('flat', 'flat_again'):
        if sum(frames[snap]) > FLAT_SHARE * sum(frames['footprints']):
            ok = False
    return 0 if ok else 1


sys.exit(main())
