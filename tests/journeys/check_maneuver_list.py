#!/usr/bin/env python3
"""Checks that paging the maneuver list back brings its first page back.

The maneuver_list journey snaps the list's first page (first.png), pages down
(second.png) and up again (back.png). The rows of back.png must be those of
first.png pixel for pixel, and differ from second.png's.

usage: check_maneuver_list.py OUT_DIR
"""
import os
import sys

from journey_check import read_png, run_folder

ROWS = (20, 80, 740, 400)  # left, top, right, bottom: the list's five rows


def rows_of(path):
    _, _, rows = read_png(path)
    left, top, right, bottom = ROWS
    return [row[left:right] for row in rows[top:bottom]]


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    frames = {}
    for name in ('first', 'second', 'back'):
        path = os.path.join(run, name + '.png')
        if not os.path.isfile(path):
            print('check_maneuver_list: no frame ' + path)
            return 1
        frames[name] = rows_of(path)
    if frames['back'] != frames['first']:
        differing = sum(1 for a, b in zip(frames['back'], frames['first']) if a != b)
        print('check_maneuver_list: paged back, %d rows of pixels differ from the first page' % differing)
        return 1
    if frames['second'] == frames['first']:
        print('check_maneuver_list: the second page shows the first page\'s rows')
        return 1
    print('check_maneuver_list: the first page came back as it was')
    return 0


if __name__ == '__main__':
    sys.exit(main())
