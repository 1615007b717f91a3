#!/usr/bin/env python3
"""Checks the GL map's colours in the gl_night journey.

The snaps day, night and day_again are GL frames of buffer objects, tiles_day
and tiles_night of raster tiles: the journal's map_renderer entries name GL
with both paths, and the last one raster tiles. By day the streets are white:
at least DAY_STREETS pixels of the map in the day street colour, fewer than
NIGHT_STREETS in the night one; by night the other way round, and at most a
fifth of the day's white pixels left (the labels' letters).
The names stand by night as by day: run 1 (gl_night_soft.script) snaps the
same view by day and by night with the software renderer. The GL night frame's
map holds at least NAME_SHARE of the software night frame's pixels in the
night text colour (as the GL day frame must of the day text, check_gl_map.py),
and at least NIGHT_NAMES_KEPT as many as the GL day frame holds in the day
text colour: the same names, in the night colour. Before, the labels placed by
day stayed in the day's dark grey, barely seen on the night map, and kept new
ones from their places.

usage: check_gl_night.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_counts, read_journal, run_folder

AREA = (80, 40, 700, 380)  # the map between the buttons, above the scale ruler
DAY_STREET, NIGHT_STREET = (255, 255, 255), (90, 93, 115)
TOLERANCE = 10
DAY_STREETS, NIGHT_STREETS = 10000, 1000
AREA_NAMES = (90, 70, 700, 370)  # the map above the place-name box
DAY_TEXT, NIGHT_TEXT = (0x31, 0x30, 0x31), (0xe7, 0xe7, 0xe7)  # the names' letters
TEXT_TOLERANCE = 8
NAME_SHARE = 0.3  # 0.43 by day and by night; 0.05 by night while the day labels stayed
NIGHT_NAMES_KEPT = 0.8


def names(run):
    """The GL night frame names the roads the GL day frame names, in the software frame's night text colour."""
    soft = os.path.join(os.path.dirname(run), '1', 'night.png')
    if not os.path.isfile(soft):
        print('check_gl_night: no frame ' + soft)
        return False
    sw_night = colour_counts(soft, AREA_NAMES, (NIGHT_TEXT,), TEXT_TOLERANCE)[0]
    gl_night = colour_counts(os.path.join(run, 'night.png'), AREA_NAMES, (NIGHT_TEXT,), TEXT_TOLERANCE)[0]
    gl_day = colour_counts(os.path.join(run, 'day.png'), AREA_NAMES, (DAY_TEXT,), TEXT_TOLERANCE)[0]
    print('check_gl_night: name pixels: software night %d, GL night %d, GL day %d' % (sw_night, gl_night, gl_day))
    return gl_night >= NAME_SHARE * sw_night and gl_night >= NIGHT_NAMES_KEPT * gl_day


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    if os.path.basename(run) != '2':
        return 0  # the software run: its frames are compared below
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
    ok = names(run) and ok
    return 0 if ok else 1


sys.exit(main())
