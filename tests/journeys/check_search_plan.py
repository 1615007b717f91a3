#!/usr/bin/env python3
"""Checks the keyword page of the search_plan journey.

Given a run's output folder (the snap results of the keyword page S1 after
typing the initials "LYG"): the typed text stands in the middle of its input
box, not cut at the box's top; and the first result row's name, whose
initials are marked in another colour, reads as one name: no gap between the
marked characters and the rest wider than the gaps between characters.

usage: check_search_plan.py OUT_DIR
"""
import os
import sys

from journey_check import read_png, run_folder

BOX = (205, 8, 300, 52)      # the typed text in the input box (the cursor right of it)
BOX_TEXT_TOP = 14            # the text's first row lies at least this low (it stood at 9)
ROW = (10, 64, 150, 94)      # the first row's name: its seven ideographs
MAX_GAP = 8                  # blank columns between two of its characters


def ink(pixel):
    return sum(pixel[:3]) > 300


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    _, _, rows = read_png(os.path.join(run, 'results.png'))
    failures = []
    left, top, right, bottom = BOX
    dark = [y for y in range(top, bottom) if any(sum(rows[y][x][:3]) < 300 for x in range(left, left + 40))]
    if not dark:
        failures.append('results: no typed text in the input box')
    elif dark[0] < BOX_TEXT_TOP:
        failures.append('results: the typed text starts at row %d, at the box\'s top' % dark[0])
    left, top, right, bottom = ROW
    columns = [any(ink(rows[y][x]) for y in range(top, bottom)) for x in range(left, right)]
    if True not in columns:
        failures.append('results: no name in the first row')
    else:
        first = columns.index(True)
        gap = widest = 0
        for on in columns[first:]:
            gap = 0 if on else gap + 1
            widest = max(widest, gap)
        if widest > MAX_GAP:
            failures.append('results: a gap of %d columns inside the first row\'s name' % widest)
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
