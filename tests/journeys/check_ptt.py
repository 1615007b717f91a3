#!/usr/bin/env python3
"""Checks a run of the push-to-talk journey (ptt_*.script).

Run 1 leaves the destination file while the program runs: no route is
planned in it. Run 2 (the next start) plans the route to it after the map
page came up; run 3 plans one after the console's notice.

usage: check_ptt.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import sys

from journey_check import numbered_run


def main():
    found = numbered_run(__doc__)
    if found is None:
        return 2
    events, number = found
    routes = [e for e in events if e['kind'] == 'route']
    if number == 1 and routes:
        print('check_ptt: the running program planned the left destination at once: %s' % routes[0],
              file=sys.stderr)
        return 1
    if number >= 2 and not routes:
        print('check_ptt: run %d planned no route to the push-to-talk destination' % number, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
