#!/usr/bin/env python3
"""Checks the GL map's colours in the gl_night journey.

The snaps day, night and day_again are GL frames of buffer objects, tiles_day
and tiles_night of raster tiles: the journal's map_renderer entries name GL
with both paths, and the last one raster tiles. By day the streets are white:
at least DAY_STREETS pixels of the map in the day street colour, fewer than
NIGHT_STREETS in the night one; by night the other way round, and at most a
fifth of the day's white pixels left (the labels' letters).

usage: check_gl_night.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_counts, read_journal, run_folder

AREA = (80, 40, 700, 380)  # the map between the buttons, above the scale ruler
DAY_STREET, NIGHT_STREET = (255, 255, 255), (90, 93, 115)
TOLERANCE = 10
DAY_STREETS, NIGHT_STREETS = 10000, 1000


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    entries = [e for e in read_journal(run) if e.get('kind') == 'map_renderer']
    paths = [(e.get('renderer'), e.get('path')) for e in entries]
    print('check_gl_night: renderers %s' % paths)
    ok = ('gl', 'buffer_objects') in paths and bool(paths) and paths[-1] == ('gl', 'raster_tiles')
    counts = {}
    for snap in ('day', 'night', 'day_again', 'tiles_day', 'tiles_night'):
        p = os.path.join(run, snap + '.png')
        if not os.path.isfile(p):
            print('check_gl_night: no frame ' + p)
            return 1
        counts[snap] = colour_counts(p, AREA, (DAY_STREET, NIGHT_STREET), TOLERANCE)
        print('check_gl_night: %s: day and night street pixels %s' % (snap, counts[snap]))
    for snap in ('day', 'day_again', 'tiles_day'):
        if counts[snap][0] < DAY_STREETS or counts[snap][1] >= NIGHT_STREETS:
            ok = False
    for night, day in (('night', 'day'), ('tiles_night', 'tiles_day')):
        if counts[night][1] < NIGHT_STREETS or counts[night][0] * 5 > counts[day][0]:
            ok = False
    return 0 if ok else 1


sys.exit(main())
