#!/usr/bin/env python3
"""Checks the lane row of the lane_strip journey.

Given a run's output folder (the snaps far and lanes, and the journal):
- the journal's lanes events (each new lane row the guidance panels draw)
  hold the row of exit 12A: three lanes, the leftmost, the exit's, marked as
  leading onto the route (bit 7) and the two through lanes not;
- the row was drawn while the snap lanes was taken, not at the snap far:
  the rectangle of the row differs between the two snaps.

usage: check_lanes.py OUT_DIR
"""
import os
import sys

from journey_check import read_journal, read_png, run_folder

ONTO_ROUTE = 0x80
ROW_WIDTH, ROW_HEIGHT = 120, 40   # at least what three lanes cover from the row's start


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    failures = []
    events = read_journal(run)
    rows = [e for e in events if e['kind'] == 'lanes']
    exit_rows = [e for e in rows if len(e['codes']) == 3]
    if not exit_rows:
        failures.append('journal: no lane row of three lanes drawn: %s' % rows[:3])
    else:
        codes = exit_rows[0]['codes']
        marked = [bool(c & ONTO_ROUTE) for c in codes]
        if marked != [True, False, False]:
            failures.append('journal: lanes %s: the leftmost alone should lead onto the route' % codes)
        x, y = exit_rows[0]['x'], exit_rows[0]['y']
        far = read_png(os.path.join(run, 'far.png'))[2]
        near = read_png(os.path.join(run, 'lanes.png'))[2]
        changed = sum(1 for yy in range(y, y + ROW_HEIGHT) for xx in range(x, x + ROW_WIDTH)
                      if yy < len(near) and xx < len(near[0]) and near[yy][xx] != far[yy][xx])
        if changed < ROW_WIDTH * ROW_HEIGHT // 4:
            failures.append('snaps: the lane row at %d,%d is hardly drawn (%d pixels changed)' % (x, y, changed))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
