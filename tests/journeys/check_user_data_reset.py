#!/usr/bin/env python3
"""Checks the user folder after the reset journey (reset_user_data.script).

The journal lies in WORK/out/N/journal.jsonl and the run's device copy in
WORK/device (run_journey.sh). After deleting the user data and initialising
all settings the route parameters file "RpParams.qvd" of the user folder holds
no route (plan word bit 8 clear) and no start, destination, waypoints or
avoid points.

usage: check_user_data_reset.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import os
import struct
import sys

PLAN_WORD = 228          # uint32; bit 8: a route is stored
START, DESTINATION = 384, 432
POINT_X, POINT_Y = 0, 4  # int32 map coordinates of a stored plan point; 0: unset
WAYPOINTS, AVOID_POINTS = 556, 584  # section records: uint16 count first
HEADER_SIZE = 724


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    # The run's output folder (WORK/out/N) or its journal in it.
    out = os.path.abspath(sys.argv[1])
    if not os.path.isdir(out):
        out = os.path.dirname(out)
    work = os.path.dirname(os.path.dirname(out))
    path = os.path.join(work, "device", "NaviData", "NaviParamsFile", "RpParams.qvd")
    try:
        with open(path, "rb") as f:
            header = f.read(HEADER_SIZE)
    except OSError as e:
        print(f"check: no route parameters: {e}", file=sys.stderr)
        return 1
    if len(header) < HEADER_SIZE:
        print(f"check: {path} is short ({len(header)} bytes)", file=sys.stderr)
        return 1
    faults = []
    (plan_word,) = struct.unpack_from("<I", header, PLAN_WORD)
    if plan_word & (1 << 8):
        faults.append("a route is still stored")
    for name, at in (("start", START), ("destination", DESTINATION)):
        x, y = struct.unpack_from("<ii", header, at + POINT_X)[0], struct.unpack_from("<i", header, at + POINT_Y)[0]
        if x != 0 and y != 0:
            faults.append(f"the {name} is still set")
    for name, at in (("waypoints", WAYPOINTS), ("avoid points", AVOID_POINTS)):
        (count,) = struct.unpack_from("<H", header, at)
        if count:
            faults.append(f"{count} {name} remain")
    for fault in faults:
        print(f"check: after the reset {fault} ({path})", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
