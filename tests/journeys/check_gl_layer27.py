#!/usr/bin/env python3
"""Checks the 3-D city set of the gl_layer27 journey.

Before the 3-D tap no map_squares entry shows layer-27 records walked (the
flat view asks for no building data). After it a map_squares entry must show
at least RECORDS layer-27 records walked, keys asked for and at least ANSWERED
of them answered with the building's model, and at least one building kept;
and a city_frame entry must show at least DRAWN buildings of the set drawn from
models the data engine held.

usage: check_gl_layer27.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, read_journal, run_folder

RECORDS = 10
ANSWERED = 10
DRAWN = 10


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    tilted = after_touch(journal, 'btn3DView')
    flat = journal[:len(journal) - len(tilted)]
    early = max((e.get('set_records', 0) for e in flat if e.get('kind') == 'map_squares'), default=0)
    squares = [e for e in tilted if e.get('kind') == 'map_squares']
    cities = [e for e in tilted if e.get('kind') == 'city_frame']
    best = max(squares, key=lambda e: e.get('set_records', 0), default={})
    drawn = max((e.get('set_drawn', 0) for e in cities), default=0)
    held = max((e.get('set_held', 0) for e in cities), default=0)
    print('check_gl_layer27: %d layer-27 records walked before the 3-D tap; after it at most %d walked, %d keys '
          'asked, %d answered, %d buildings kept; at most %d set buildings drawn of %d held' %
          (early, best.get('set_records', 0), best.get('set_requested', 0), best.get('set_answered', 0),
           best.get('buildings', 0), drawn, held))
    ok = (early == 0 and best.get('set_records', 0) >= RECORDS and best.get('set_requested', 0) > 0 and
          best.get('set_answered', 0) >= ANSWERED and best.get('buildings', 0) >= 1 and drawn >= DRAWN)
    return 0 if ok else 1


sys.exit(main())
