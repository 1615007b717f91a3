#!/usr/bin/env python3
"""Checks the show-a-place request journey (request_show_point.script): after
the map page came up and the request was sent, the map browse page B1 opened
and no route was planned (the request asked to show the place, not to go
there).

usage: check_show_point.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import sys

from journey_check import read_journal, run_folder


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    a1 = next((i for i, e in enumerate(events) if e['kind'] == 'page_open' and e.get('page') == 'A1'), None)
    if a1 is None:
        print('check_show_point: the map page never came up', file=sys.stderr)
        return 1
    later = events[a1:]
    if not any(e['kind'] == 'page_open' and e.get('page') == 'B1' for e in later):
        print('check_show_point: the browse page never opened for the place', file=sys.stderr)
        return 1
    routes = [e for e in later if e['kind'] == 'route']
    if routes:
        print('check_show_point: a place to show was planned as a route: %s' % routes[0], file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
