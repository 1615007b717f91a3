#!/usr/bin/env python3
"""Checks a run of the storage-card journey (card_removed*.script).

Run 1 takes the card out: the navigation ends at once, without its close
(the journal has no `close` or `shutdown` entry), after the driver's last
touch. Run 2 starts again and shuts down in order.

usage: check_card_removed.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import sys

from journey_check import numbered_run


def main():
    found = numbered_run(__doc__)
    if found is None:
        return 2
    events, number = found
    kinds = {e['kind'] for e in events}
    if number == 1:
        if 'close' in kinds or 'shutdown' in kinds:
            print('check_card_removed: the navigation went on after the card was taken out '
                  'and was closed by the script', file=sys.stderr)
            return 1
        if not any(e['kind'] == 'page_close' and e.get('page') == 'M71' for e in events):
            print('check_card_removed: the run ended before the setting was made', file=sys.stderr)
            return 1
        return 0
    if 'shutdown' not in kinds:
        print('check_card_removed: run %d did not shut down in order' % number, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
