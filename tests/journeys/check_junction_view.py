#!/usr/bin/env python3
"""Checks the junction picture of the junction_view journey.

Given a run's output folder (the snaps far, junction and passed, and the
journal):
- in the snap junction the left half of the map page below the status bar is
  the map data's picture of exit 12A: its sky, its grass and its orange arrow
  over the exit each fill a good part of the area;
- in the snaps far (1.2 km before the exit, no view yet) and passed (after the
  exit) that area shows the map: hardly a pixel of the picture's grass and
  arrow colours;
- the journal says the picture was shown (in that area) and then went, and
  the junction zoom approached the exit at ever more detailed levels, the
  most detailed within 100 m of it, and came back out to a less detailed
  level after it.

usage: check_junction_view.py OUT_DIR
"""
import json
import os
import sys

from journey_check import read_png, run_folder

VIEW = (0, 96, 400, 480)    # left, top, right, bottom (exclusive): the picture's area
SKY = (150, 200, 240)       # the picture's day colours
GRASS = (120, 170, 100)
ARROW = (255, 150, 0)
MIN_SKY, MIN_GRASS, MIN_ARROW = 3000, 30000, 3000
MAX_OFF = 500               # picture pixels allowed where the map is shown


def near(p, colour, tolerance=8):
    return all(abs(p[i] - colour[i]) <= tolerance for i in range(3))


def count(rows, colour):
    left, top, right, bottom = VIEW
    return sum(1 for y in range(top, bottom) for x in range(left, right) if near(rows[y][x], colour))


def journal_failures(path):
    failures = []
    events = [json.loads(line) for line in open(path, encoding='utf-8') if line.strip()]
    views = [e for e in events if e['kind'] == 'junction_view']
    if not views or not views[0]['shown'] or (views[0]['x'], views[0]['y']) != VIEW[:2]:
        failures.append('journal: the junction picture was not shown at %s first: %s' % (VIEW[:2], views[:1]))
    elif len(views) < 2 or views[1]['shown']:
        failures.append('journal: the junction picture did not go: %s' % views[:2])
    zoom = [e for e in events if e['kind'] == 'junction_zoom']
    approach = [e for e in zoom if e['phase'] == 'approach']
    levels = [e['level'] for e in approach]
    if levels != sorted(levels, reverse=True) or len(set(levels)) < 3:
        failures.append('journal: the approach zoomed through %s, three levels inwards expected' % levels)
    elif approach[-1]['distance_m'] > 100 or approach[-1]['level'] != min(levels):
        failures.append('journal: the most detailed level came %d m before the exit' % approach[-1]['distance_m'])
    else:
        after = zoom[zoom.index(approach[-1]) + 1:]
        if not after or after[0]['level'] <= approach[-1]['level']:
            failures.append('journal: after the exit the zoom did not come back out: %s' % after[:1])
    return failures


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    failures = []
    snaps = {name: read_png(os.path.join(run, name + '.png'))[2] for name in ('far', 'junction', 'passed')}
    junction = snaps['junction']
    for name, colour, least in (('sky', SKY, MIN_SKY), ('grass', GRASS, MIN_GRASS), ('arrow', ARROW, MIN_ARROW)):
        n = count(junction, colour)
        if n < least:
            failures.append('junction: %d %s pixels in the picture area, at least %d expected' % (n, name, least))
    for name in ('far', 'passed'):
        n = count(snaps[name], GRASS) + count(snaps[name], ARROW)
        if n > MAX_OFF:
            failures.append('%s: %d pixels of the junction picture where the map should be' % (name, n))
    failures += journal_failures(os.path.join(run, 'journal.jsonl'))
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
