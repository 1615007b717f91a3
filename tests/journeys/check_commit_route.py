#!/usr/bin/env python3
"""Checks the route-commit journey (commit_route_choice.script): a route was
planned, the script's own close was never reached (command 40 closed the
navigation's window before the script's last wait ended), and the engine shut
down in order (the run's log, beside its output folder, ends its shutdown).

usage: check_commit_route.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import os
import sys

from journey_check import read_journal, run_folder


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    kinds = {e['kind'] for e in events}
    if 'route' not in kinds:
        print('check_commit_route: no route was planned', file=sys.stderr)
        return 1
    if 'close' in kinds:
        print('check_commit_route: the navigation was still open when the script closed it', file=sys.stderr)
        return 1
    log = run + '.log'
    text = open(log, encoding='utf-8', errors='replace').read() if os.path.exists(log) else ''
    if 'shutdown: done' not in text:
        print('check_commit_route: the engine did not shut down in order (%s)' % log, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
