#!/usr/bin/env python3
"""Checks the update information of the upgrade-reminder journey.

The data root's "NaviUpdateInfo.qvd" (844 bytes) keeps the reminder's date
(int16 year at 64, month at 66, day at 67) and the days of use counted since
it (byte 68). The dated Sha Tin set says it was released on 2017-07-01, so
the reminder is due from 2018-04-01; runs 1 to 5 (reminder_day1 to 5) see
their first fix on 2018-04-01 to 05, each counting one day. Run 6, on
2018-04-06, is shown the reminder at once and postpones it: its date becomes a
month after that day (2018-05-06) and the count 0. Run 7, on 2018-04-07,
finds the postponed date kept and counts nothing.

usage: check_update_reminder.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import os
import struct
import sys

from journey_check import numbered_run, run_folder

FILE = "NaviUpdateInfo.qvd"
SIZE = 844
DUE = (2018, 4, 1)
POSTPONED = (2018, 5, 6)


def main():
    run = numbered_run(__doc__)
    if run is None:
        return 2
    _journal, number = run
    work = os.path.dirname(os.path.dirname(run_folder(__doc__)))
    path = os.path.join(work, "device", "NaviData", FILE)
    try:
        data = open(path, "rb").read()
    except FileNotFoundError:
        print(f"check: run {number}: no {path}", file=sys.stderr)
        return 1
    if len(data) < SIZE:
        print(f"check: run {number}: {path} is short ({len(data)} bytes)", file=sys.stderr)
        return 1
    (year,) = struct.unpack_from("<h", data, 64)
    date, counted = (year, data[66], data[67]), data[68]
    want = (DUE, number) if number <= 5 else (POSTPONED, 0)
    if (date, counted) != want:
        print(f"check: run {number}: the reminder is due {date} with {counted} days counted, "
              f"not {want[0]} with {want[1]}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
