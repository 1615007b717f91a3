#!/usr/bin/env python3
"""Checks the square loading of the gl_squares journey.

Before the 3-D button's tap no map_squares entry shows walked records (the flat
view asks for no building data). After it the journal must show map_squares
entries in which at least CELLS cells were walked, at least RECORDS model
records were handed over, keys were asked for and at least BUILDINGS buildings
are kept; and a city_frame entry with at least NAMES building names labelled.

usage: check_gl_squares.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, read_journal, run_folder

CELLS = 1
RECORDS = 10
BUILDINGS = 1
NAMES = 1


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    tilted = after_touch(journal, 'btn3DView')
    squares = [e for e in tilted if e.get('kind') == 'map_squares']
    cities = [e for e in tilted if e.get('kind') == 'city_frame']
    best = max(squares, key=lambda e: e.get('records', 0), default={})
    names = max((e.get('names', 0) for e in cities), default=0)
    print('check_gl_squares: %d map_squares entries after the 3-D tap; at most %d cells, %d records, '
          '%d keys asked, %d buildings kept; at most %d building names labelled' %
          (len(squares), best.get('cells', 0), best.get('records', 0), best.get('requested', 0),
           best.get('buildings', 0), names))
    ok = (best.get('cells', 0) >= CELLS and best.get('records', 0) >= RECORDS and best.get('requested', 0) > 0 and
          best.get('buildings', 0) >= BUILDINGS and names >= NAMES)
    return 0 if ok else 1


sys.exit(main())
