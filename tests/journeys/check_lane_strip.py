#!/usr/bin/env python3
"""Checks the lane row of the lane_strip journey.

Given a run's output folder (the snaps lanes, junction and passed, and the
journal):
- in the snap lanes the strip under the status bar is the lane row: its dark
  backdrop, the exit's lane in the focus colour and the two through lanes in
  white;
- in the snap junction the junction view with lanes shows the row above the
  map data's picture of the exit (its grass and its orange arrow fill a good
  part of the picture's area), and the journal puts the picture there;
- in the snap passed the strip is gone (the map shows there).

usage: check_lane_strip.py OUT_DIR
"""
import json
import os
import sys

from journey_check import read_png, run_folder

BAR_ROW = (96, 96, 592, 152)      # left, top, right, bottom (exclusive): the status bar's lane row
VIEW_ROW = (0, 96, 400, 144)      # the junction view's lane row
PICTURE = (0, 144, 400, 480)      # the junction picture's area below it
BACKDROP = (32, 32, 32)
FOCUS = (240, 200, 80)            # the recommended lane
WHITE = (255, 255, 255)
GRASS = (120, 170, 100)
ARROW = (255, 150, 0)


def near(p, colour, tolerance=10):
    return all(abs(p[i] - colour[i]) <= tolerance for i in range(3))


def count(rows, area, colour):
    left, top, right, bottom = area
    return sum(1 for y in range(top, bottom) for x in range(left, right) if near(rows[y][x], colour))


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    snaps = {name: read_png(os.path.join(run, name + '.png'))[2] for name in ('lanes', 'junction', 'passed')}
    failures = []
    checks = (
        ('lanes', BAR_ROW, 'backdrop', BACKDROP, 20000, None),
        ('lanes', BAR_ROW, 'recommended lane', FOCUS, 60, None),
        ('lanes', BAR_ROW, 'through lane', WHITE, 300, None),
        ('junction', VIEW_ROW, 'recommended lane', FOCUS, 60, None),
        ('junction', VIEW_ROW, 'through lane', WHITE, 300, None),
        ('junction', PICTURE, 'picture grass', GRASS, 20000, None),
        ('junction', PICTURE, 'picture arrow', ARROW, 2000, None),
        ('passed', BAR_ROW, 'backdrop', BACKDROP, None, 3000),
        ('passed', BAR_ROW, 'recommended lane', FOCUS, None, 20),
    )
    for name, area, what, colour, least, most in checks:
        n = count(snaps[name], area, colour)
        if least is not None and n < least:
            failures.append('%s: %d %s pixels in %s, at least %d expected' % (name, n, what, area, least))
        if most is not None and n > most:
            failures.append('%s: %d %s pixels in %s, at most %d expected' % (name, n, what, area, most))
    events = [json.loads(line) for line in open(os.path.join(run, 'journal.jsonl'), encoding='utf-8') if line.strip()]
    views = [e for e in events if e['kind'] == 'junction_view' and e['shown']]
    if not views or (views[0]['x'], views[0]['y']) != PICTURE[:2]:
        failures.append('journal: the junction picture was not shown at %s: %s' % (PICTURE[:2], views[:1]))
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
