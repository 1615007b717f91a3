#!/usr/bin/env python3
"""Checks a run of the external-request journey (request_*.script).

Runs 1 to 3 send a destination in the coordinates, preference and
single-point forms: their journal holds a planned route (a `route` event),
planned after the request was sent, i.e. after the map page came up. Run 4
sends the stored-point form with nothing stored: the message-box page D1
that tells the driver the request failed opens, and no route is planned.

usage: check_requests.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import sys

from journey_check import numbered_run


def main():
    found = numbered_run(__doc__)
    if found is None:
        return 2
    events, number = found
    a1 = next((i for i, e in enumerate(events) if e['kind'] == 'page_open' and e.get('page') == 'A1'), None)
    if a1 is None:
        print('check_requests: the map page never came up', file=sys.stderr)
        return 1
    routes = [e for e in events[a1:] if e['kind'] == 'route']
    boxes = [e for e in events[a1:] if e['kind'] == 'page_open' and e.get('page') == 'D1']
    if number <= 3:
        if not routes:
            print('check_requests: run %d planned no route after its request' % number, file=sys.stderr)
            return 1
        return 0
    if routes:
        print('check_requests: run %d planned a route to no stored point: %s' % (number, routes[0]), file=sys.stderr)
        return 1
    if not boxes:
        print('check_requests: run %d: the failed request showed no message box' % number, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
