#!/usr/bin/env python3
"""Checks the 3-D city of the gl_city journey.

The journal must show the tilted map drawn through GL by the GL frame driver
(its map_renderer entries after the 3-D button's tap: renderer gl, view 3d,
frame window), and city_frame entries of the tilted views in which the city
drew at least MODELS building models of at least HEIGHTS distinct roof
heights (whole metres) and handed at least one building name to the labels,
and at least one landmark stood as a 3-D square model whose name the frame
kept. The city draws its models only where the 3-D data is ready: every
city_frame that drew the city reports a readiness of at least READY (the 3-D
index of the compiled set), and none without it drew a model.
The tilted frame (snap city) must show the buildings standing: the three
building colours (roofs, walls lit and walls in shade; opaque) cover at least
BUILDING_PIXELS of its map area, and both wall colours are there (walls seen
from two sides); the flat frame before it (snap flat) has next to none of
them (GL draws no buildings on the flat map).
At the shutdown (after the journal's close entry) the GL teardown releases
the buildings once, before the map scene goes: one gl_buildings_released
entry, of at least one buffer object, with none left.

usage: check_gl_city.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, colour_counts, read_journal, run_folder, snap_measures

MODELS = 120  # only the models that can reach the window are counted
READY = 2
LANDMARKS = 1
HEIGHTS = 10
AREA_3D = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
# The GL state's building colours as the 16-bit frame shows them.
BUILDING_COLOURS = ((231, 231, 231), (206, 207, 206), (181, 178, 181))
TOLERANCE = 2
BUILDING_PIXELS = 8000
WALL_PIXELS = 1000
FLAT_SHARE = 0.1  # the flat frame has at most this share of the tilted frame's building pixels


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    events = after_touch(journal, 'btn3DView')
    renderer = None
    cities = []
    for e in events:
        if e.get('kind') == 'map_renderer':
            renderer = (e.get('renderer'), e.get('view'), e.get('frame'))
        if e.get('kind') == 'city_frame':
            cities.append(e)
    ok = True
    print('check_gl_city: last map renderer after the 3-D tap: %s' % (renderer,))
    if renderer != ('gl', '3d', 'window'):
        ok = False
    best = max(cities, key=lambda e: (e.get('models', 0), e.get('heights', 0)), default={})
    names = max((e.get('names', 0) for e in cities), default=0)
    print('check_gl_city: %d city frames; at most %d models of %d heights; at most %d names labelled; kept %s' %
          (len(cities), best.get('models', 0), best.get('heights', 0), names, best.get('kept', [])))
    if best.get('models', 0) < MODELS or best.get('heights', 0) < HEIGHTS or names < 1:
        ok = False
    drawn = [e for e in cities if e.get('city')]
    unready = [e for e in cities if not e.get('city') and e.get('models', 0) > 0]
    readiness = sorted({e.get('readiness') for e in cities if e.get('readiness') is not None})
    print('check_gl_city: readiness of the 3-D data %s; %d frames drew the city, %d unready ones drew models' %
          (readiness, len(drawn), len(unready)))
    if not drawn or unready or any(e.get('readiness', -1) < READY for e in drawn):
        ok = False
    landmarks = max(cities, key=lambda e: e.get('landmarks', 0), default={})
    print('check_gl_city: at most %d landmarks as 3-D models' % landmarks.get('landmarks', 0))
    if landmarks.get('landmarks', 0) < LANDMARKS or not landmarks.get('kept'):
        ok = False
    closed = next((i for i, e in enumerate(journal) if e.get('kind') == 'close'), len(journal))
    releases = [e for e in journal[closed:] if e.get('kind') == 'gl_buildings_released']
    print('check_gl_city: building releases at the shutdown: %s' %
          [(e.get('buffers'), e.get('left')) for e in releases])
    if len(releases) != 1 or releases[0].get('buffers', 0) < 1 or releases[0].get('left') != 0:
        ok = False
    frames = snap_measures(run, ('flat', 'city', 'city_near'), lambda p: colour_counts(p, AREA_3D, BUILDING_COLOURS, TOLERANCE),
                           'check_gl_city: building colour pixels (roof, lit wall, wall in shade)')
    if frames is None:
        return 1
    for snap in ('city', 'city_near'):
        c = frames[snap]
        if sum(c) < BUILDING_PIXELS or c[1] < WALL_PIXELS or c[2] < WALL_PIXELS:
            ok = False
    if sum(frames['flat']) > FLAT_SHARE * sum(frames['city']):
        ok = False
    return 0 if ok else 1


sys.exit(main())
