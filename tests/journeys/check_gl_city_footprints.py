#!/usr/bin/env python3
"""Checks the city pass's footprint prisms of the gl_city_footprints journey.

The journal must show the host's settings of the building source: 1 and then
0, each taken (gl_host entries, op building_source: answer 0, in force as
asked); the tilted map composed into the software frame (map_renderer:
renderer gl, view 3d, frame composed); and city frames in three runs: no
prism and building models drawn, then at least FOOTPRINTS footprints drawn as
prisms and no model of the building-model layer (the models all of the 3-D
city set, set_drawn), then no prism and building models again.
The tilted frames must show buildings standing in the building colours
(BUILDING, each grey within TOLERANCE) on at least BUILDING_PIXELS of the map
area, and the prisms' frame (snap prisms) must differ from the models' frames
(snaps models, models_again) on at least DIFFERING of it.

usage: check_gl_city_footprints.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_counts, differing_pixels, read_journal, run_folder

FOOTPRINTS = 100
AREA_3D = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
BUILDING = ((230, 230, 230), (204, 204, 204), (179, 179, 179))  # roofs, walls A, walls B
TOLERANCE = 4
BUILDING_PIXELS = 3000
DIFFERING = 1000  # the prisms stand where the models stood, their walls coloured by edge, not by facing
SNAPS = ('models', 'prisms', 'models_again')


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    ok = True
    settings = [i for i, e in enumerate(journal) if e.get('kind') == 'gl_host' and e.get('op') == 'building_source']
    answers = [(journal[i].get('asked'), journal[i].get('result'), journal[i].get('in_force')) for i in settings]
    print('check_gl_city_footprints: the host set the building source (asked, answer, in force): %s' % answers)
    if answers != [(1, 0, 1), (0, 0, 0)]:
        return 1
    composed = [e for e in journal[:settings[0]] if e.get('kind') == 'map_renderer']
    last = composed[-1] if composed else {}
    print('check_gl_city_footprints: map renderer before the prisms: %s' %
          ((last.get('renderer'), last.get('view'), last.get('frame')),))
    if (last.get('renderer'), last.get('view'), last.get('frame')) != ('gl', '3d', 'composed'):
        ok = False

    # The city frames in journal order (an entry is written when its counts
    # change; a setting's first frames come before its gl_host entry): runs of
    # frames without and with prisms.
    frames = [e for e in journal if e.get('kind') == 'city_frame' and e.get('city')]
    runs = []
    for e in frames:
        on = e.get('footprints', 0) > 0
        if not runs or runs[-1][0] != on:
            runs.append((on, []))
        runs[-1][1].append(e)
    print('check_gl_city_footprints: city frames (footprints, models, set_drawn) by run: %s' %
          [[(e.get('footprints'), e.get('models'), e.get('set_drawn')) for e in run[:4]] for _, run in runs])
    if [on for on, _ in runs] != [False, True, False]:
        return 1
    prisms = runs[1][1]
    if max(e['footprints'] for e in prisms) < FOOTPRINTS or any(e.get('models', 0) != e.get('set_drawn', 0)
                                                                 for e in prisms):
        ok = False
    for _, models in (runs[0], runs[2]):
        if models[-1].get('models', 0) <= models[-1].get('set_drawn', 0):
            ok = False
    paths = {s: os.path.join(run, s + '.png') for s in SNAPS}
    for snap, p in paths.items():
        if not os.path.isfile(p):
            print('check_gl_city_footprints: no frame %s' % p)
            return 1
        counts = colour_counts(p, AREA_3D, BUILDING, TOLERANCE)
        print('check_gl_city_footprints: %s: building pixels (roofs, walls A, walls B) %s' % (snap, counts))
        if sum(counts) < BUILDING_PIXELS:
            ok = False
    for other in ('models', 'models_again'):
        n = differing_pixels(paths['prisms'], paths[other], AREA_3D)
        print('check_gl_city_footprints: prisms against %s: %d pixels of the map area differ' % (other, n))
        if n < DIFFERING:
            ok = False
    return 0 if ok else 1


sys.exit(main())
