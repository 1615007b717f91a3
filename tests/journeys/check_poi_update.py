#!/usr/bin/env python3
"""Checks the poi_update_search journey.

Given a run's output folder (the snap results of the keyword page after
typing LIBRARY, old_initials after typing the old name's initials LYGGTSG,
and empty, the page before typing): the LIBRARY list holds one row, the
renamed library; its second row is as empty as the page before typing; the
old initials list no row at all.
Without the update the extract's two libraries fill the first two rows by
their old names (瀝源公共圖書館 Lek Yuen Public Library, 沙田公共圖書館 Sha Tin
Public Library), so a second row means the old name or the removed library
was found.

usage: check_poi_update.py OUT_DIR
"""
import os
import sys

from journey_check import read_png, run_folder

SECOND_ROW = (0, 132, 470, 196)   # the second result row: its name and its place line
ROWS = (0, 64, 470, 196)          # the first two rows


def region(path, box=SECOND_ROW):
    _, _, rows = read_png(path)
    left, top, right, bottom = box
    return [rows[y][left:right] for y in range(top, bottom)]


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    if region(os.path.join(run, 'results.png')) != region(os.path.join(run, 'empty.png')):
        print('results: a second row is listed (the old name or the removed library found)', file=sys.stderr)
        return 1
    if region(os.path.join(run, 'old_initials.png'), ROWS) != region(os.path.join(run, 'empty.png'), ROWS):
        print('old_initials: a row is listed (the letter index found the old name)', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
