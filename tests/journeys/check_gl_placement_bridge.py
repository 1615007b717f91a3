#!/usr/bin/env python3
"""Checks the placement state over a bridge in the gl_placement_bridge journey.

After the simulated drive starts (the tap of btnEmuDriving), the journal's
vehicle_placement entries placed on a road model must run through the states
of a marked range in the order of travel: approaching it (state 2) at a
distance below APPROACH that shrinks from entry to entry, then on it (state
1), then just past it (state 3) at a distance below LEAVE that grows.

usage: check_gl_placement_bridge.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, read_journal, run_folder

APPROACH = 100  # metres, the default approach distance
LEAVE = 100     # metres, the default leave distance


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    placed = [e for e in after_touch(read_journal(run), 'btnEmuDriving')
              if e.get('kind') == 'vehicle_placement' and e.get('placed') and e.get('on_model')]
    states = [(e.get('state'), e.get('distance')) for e in placed]
    print('check_gl_placement_bridge: states and distances %s' % states)
    # The first approach, the range after it and the leaving after that.
    try:
        start = next(i for i, (s, _) in enumerate(states) if s == 2)
        on = next(i for i in range(start, len(states)) if states[i][0] == 1)
        past = next(i for i in range(on, len(states)) if states[i][0] == 3)
    except StopIteration:
        print('check_gl_placement_bridge: no approach, range and leaving in that order')
        return 1
    approach = [d for s, d in states[start:on] if s == 2]
    end = next((i for i in range(past, len(states)) if states[i][0] != 3), len(states))
    leaving = [d for _, d in states[past:end]]
    ok = all(0 <= d < APPROACH for d in approach) and approach == sorted(approach, reverse=True)
    ok = ok and all(0 <= d < LEAVE for d in leaving) and leaving == sorted(leaving)
    print('check_gl_placement_bridge: approaching %s, leaving %s' % (approach, leaving))
    return 0 if ok else 1


sys.exit(main())
