#!/usr/bin/env python3
"""Checks the fetched landmark model of the gl_landmark journey.

The journal must show, after the 3-D button's tap, city_frame entries in which
the city drew at least FETCHED landmark model fetched by its id (a record of
layer class 10 and source kind 2), saw a model of class 10 and kept an
over-pass record for it. The tilted frames (snaps station and station_near)
must show the landmark's textures in the map area: at least WINDOW_PIXELS of
the facade's windows' blue-grey and ROOF_PIXELS of the roof's red-brown,
colours no other model or layer of this map is drawn in; the flat frame before
the tilt (snap flat) shows next to none of them. (The station has one storey:
its facade shows as a band of windows below the roof. The facade's beige is
counted but not checked, the flat map has some of it.)

usage: check_gl_landmark.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, colour_counts, read_journal, run_folder, snap_measures

FETCHED = 1
AREA = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
# The landmark textures' texels as the 16-bit frame shows them: facade, window, roof.
TEXELS = ((214, 190, 148), (66, 97, 132), (148, 85, 66))
TOLERANCE = 8
WINDOW_PIXELS = 20
ROOF_PIXELS = 1000
FLAT_PIXELS = 10


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    cities = [e for e in after_touch(read_journal(run), 'btn3DView') if e.get('kind') == 'city_frame']
    best = max(cities, key=lambda e: e.get('fetched', 0), default={})
    print('check_gl_landmark: %d city frames after the 3-D tap; at most %d fetched landmark models '
          '(class 10 seen: %s, over-pass records: %d)' %
          (len(cities), best.get('fetched', 0), best.get('class10'), best.get('overpasses', 0)))
    ok = best.get('fetched', 0) >= FETCHED and best.get('class10') is True and best.get('overpasses', 0) >= 1
    frames = snap_measures(run, ('flat', 'station', 'station_near'), lambda p: colour_counts(p, AREA, TEXELS, TOLERANCE),
                           'check_gl_landmark: landmark texel pixels (facade, window, roof)')
    if frames is None:
        return 1
    for snap in ('station', 'station_near'):
        _, window, roof = frames[snap]
        if window < WINDOW_PIXELS or roof < ROOF_PIXELS:
            ok = False
    if sum(frames['flat'][1:]) > FLAT_PIXELS:
        ok = False
    return 0 if ok else 1


sys.exit(main())
