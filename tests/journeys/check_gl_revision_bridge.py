#!/usr/bin/env python3
"""Checks the vehicle revised onto the road models in the gl_revision_bridge journey.

With the host's placement message asking for no model blocks preloaded ahead
(a gl_host entry with preload_m 0), the placement does not place the vehicle
on the route over the models: after the simulated drive starts (the tap of
btnEmuDriving) no vehicle_placement entry is placed, and they refuse with -9
on the links driven. The renderer's route-revision hook revises the vehicle
instead: the vehicle_revision entries are revised onto the model of a link (a
link, a cell and a model segment given), at most OFFSET metres from the
matched point the map draws the car at, and their range states run in the
order of travel through approaching the bridge's marked range (2), on it (1),
just past it (3) and away from it (0). In each snap, taken as each state
arrives, the car stands on the route: the route's blue within CAR_TO_ROUTE
pixels of the vehicle symbol's centre, outside the 16 pixels the symbol
covers.

usage: check_gl_revision_bridge.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import after_touch, car_to_route, read_journal, run_folder

ORDER = (2, 1, 3, 0)  # approaching, on the range, just past it, away
OFFSET = 2.0          # metres from the revised point to the matched one
CAR_TO_ROUTE = 45     # pixels from the symbol's centre to the route's fill (the symbol covers 16)
MAP = (80, 100, 720, 470)  # the map between the page's buttons
SNAPS = ('approaching', 'on_bridge', 'past', 'away')


def in_order(states, order):
    """True when the states hold the order as a run of changes."""
    changes = [s for i, s in enumerate(states) if i == 0 or s != states[i - 1]]
    at = 0
    for s in changes:
        if at < len(order) and s == order[at]:
            at += 1
    return at == len(order)


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    ok = any(e.get('kind') == 'gl_host' and e.get('op') == 'message_set' and e.get('result') == 0 and
             e.get('preload_m') == 0 for e in journal)
    if not ok:
        print('check_gl_revision_bridge: the placement message asking for no preload was not taken')
    drive = after_touch(journal, 'btnEmuDriving')
    placements = [e for e in drive if e.get('kind') == 'vehicle_placement']
    refused = [e for e in placements if e.get('result') == -9 and e.get('link', 0) > 0]
    print('check_gl_revision_bridge: %d placement entries, %d placed, %d refused on a link' %
          (len(placements), sum(1 for e in placements if e.get('placed')), len(refused)))
    if not refused or any(e.get('placed') for e in placements):
        ok = False
    revised = [e for e in drive if e.get('kind') == 'vehicle_revision' and e.get('revised')]
    states = [e.get('state') for e in revised]
    print('check_gl_revision_bridge: revision states %s' % states)
    print('check_gl_revision_bridge: largest offset from the matched point %s m' %
          max((e.get('offset_m', 99) for e in revised), default=None))
    if not in_order(states, ORDER):
        print('check_gl_revision_bridge: the range states do not run %s' % (ORDER,))
        ok = False
    if not revised or any(e.get('link', 0) <= 0 or e.get('cell', 0) <= 0 or e.get('segment', -1) < 0 or
                          e.get('offset_m', 99) > OFFSET for e in revised):
        print('check_gl_revision_bridge: a revision not onto a link\'s model at the matched point')
        ok = False
    for snap in SNAPS:
        path = os.path.join(run, snap + '.png')
        off = car_to_route(path, MAP) if os.path.isfile(path) else None
        print('check_gl_revision_bridge: %s: the car %s px off the route' % (snap, off))
        if off is None or off > CAR_TO_ROUTE:
            ok = False
    return 0 if ok else 1


sys.exit(main())
