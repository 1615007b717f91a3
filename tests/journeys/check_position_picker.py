#!/usr/bin/env python3
"""The check of the position picker journey: after the place was only viewed
on the map (its confirm stores nothing), its entry page shows the same
location code as before the view (snaps moved and kept).

    check_position_picker.py OUTDIR
"""
import os
import sys

from journey_check import read_png, run_folder

CODE_AREA = (20, 290, 360, 40)  # x, y, width, height of the location code


def crop(path):
    _, _, rows = read_png(path)
    x, y, w, h = CODE_AREA
    return [row[x:x + w] for row in rows[y:y + h]]


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    before, after = (crop(os.path.join(run, name)) for name in ('moved.png', 'kept.png'))
    if before != after:
        print('position picker: viewing the place on the map changed its location code', file=sys.stderr)
        return 1
    print('position picker: the location code is the same after the view')
    return 0


if __name__ == '__main__':
    sys.exit(main())
