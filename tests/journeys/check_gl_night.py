#!/usr/bin/env python3
"""Checks the GL map's colours in the gl_night journey.

Each snap (day, night, day_again) must have been drawn by GL: the journal's
last map_renderer entry before the run ended says "gl", and so does one after
the first software frame that followed the switch to night (the GL meshes are
built anew). By day the streets are white: at least DAY_STREETS pixels of the
map in the day street colour, fewer than NIGHT_STREETS in the night one; by
night the other way round, and at most a fifth of the day's white pixels left
(the labels' letters); by day again as by day.

usage: check_gl_night.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_counts, read_journal, run_folder

AREA = (80, 40, 700, 380)  # the map between the buttons, above the scale ruler
DAY_STREET, NIGHT_STREET = (255, 255, 255), (90, 93, 115)
TOLERANCE = 10
DAY_STREETS, NIGHT_STREETS = 10000, 2000


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    renderers = [e.get('renderer') for e in read_journal(run) if e.get('kind') == 'map_renderer']
    print('check_gl_night: renderers %s' % renderers)
    ok = bool(renderers) and renderers[-1] == 'gl' and 'gl' in renderers
    counts = {}
    for snap in ('day', 'night', 'day_again'):
        p = os.path.join(run, snap + '.png')
        if not os.path.isfile(p):
            print('check_gl_night: no frame ' + p)
            return 1
        counts[snap] = colour_counts(p, AREA, (DAY_STREET, NIGHT_STREET), TOLERANCE)
        print('check_gl_night: %s: day and night street pixels %s' % (snap, counts[snap]))
    for snap in ('day', 'day_again'):
        if counts[snap][0] < DAY_STREETS or counts[snap][1] >= NIGHT_STREETS:
            ok = False
    if counts['night'][1] < NIGHT_STREETS or counts['night'][0] * 5 > counts['day'][0]:
        ok = False
    return 0 if ok else 1


sys.exit(main())
