#!/usr/bin/env python3
"""Checks the user folder after the reset journey (reset_user_data.script).

The journal lies in WORK/out/N/journal.jsonl and the run's device copy in
WORK/device (run_journey.sh). After deleting the user data and initialising
all settings:

- the route parameters file "RpParams.qvd" holds no route (plan word bit 8
  clear) and no start, destination, waypoints or avoid points;
- every store the driver fills counts no records: the address book, the
  history positions, the history tracks, the user cameras, the saved routes
  and the avoided roads;
- every frequently used place is unset;
- the route kept for the way back ("ORouteParams.qvd") is gone.

A store writes its file at its first change (on a new unit the user folder
appears only after the stores have loaded), so a missing file counts as empty,
except for the stores the journey filled before the reset: the address book,
the history positions, the alert points and the frequently used places.

usage: check_user_data_reset.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import os
import struct
import sys

from journey_check import run_folder

PLAN_WORD = 228          # uint32; bit 8: a route is stored
START, DESTINATION = 384, 432
POINT_X, POINT_Y = 0, 4  # int32 map coordinates of a stored plan point; 0: unset
WAYPOINTS, AVOID_POINTS = 556, 584  # section records: uint16 count first
RP_HEADER_SIZE = 724

# Store files: (name, header length, offset of the record count, filled by the journey).
STORES = (
    ("AddrParams.qvd", 212, 184, True),           # address-book entries
    ("HisPositionParams.qvd", 172, 144, True),    # history positions: the route's destination
    ("HisTrackParams.qvd", 180, 152, False),      # finished tracks
    ("CustomCamera.qvd", 156, 128, True),         # user alert points
    ("RPRouteSchemeParams.qvd", 148, 128, False),  # saved routes
    ("AvoidedRoads.qvd", 288, 228, False),        # avoided roads
)
# The route kept for the way back goes with the user data.
KEPT_ROUTE = "ORouteParams.qvd"
OFTEN_USED = "OffenUsedParams.qvd"
OFTEN_HEADER, OFTEN_ITEM, OFTEN_FLAGS, OFTEN_UNSET = 128, 116, 88, 1 << 1
OFTEN_COUNT = 100  # int16 number of places stored


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def check_route_params(folder, faults):
    path = os.path.join(folder, "RpParams.qvd")
    header = read(path)
    if header is None:
        faults.append(f"no route parameters ({path})")
        return
    if len(header) < RP_HEADER_SIZE:
        faults.append(f"{path} is short ({len(header)} bytes)")
        return
    (plan_word,) = struct.unpack_from("<I", header, PLAN_WORD)
    if plan_word & (1 << 8):
        faults.append("a route is still stored")
    for name, at in (("start", START), ("destination", DESTINATION)):
        x, y = struct.unpack_from("<ii", header, at + POINT_X)
        if x != 0 and y != 0:
            faults.append(f"the {name} is still set")
    for name, at in (("waypoints", WAYPOINTS), ("avoid points", AVOID_POINTS)):
        (count,) = struct.unpack_from("<H", header, at)
        if count:
            faults.append(f"{count} {name} remain")


def check_stores(folder, faults):
    for name, length, count_at, filled in STORES:
        data = read(os.path.join(folder, name))
        if data is None:
            if filled:
                faults.append(f"{name} is missing")
            continue
        if len(data) < length:
            faults.append(f"{name} is short ({len(data)} bytes)")
            continue
        (count,) = struct.unpack_from("<h", data, count_at)
        if count != 0:
            faults.append(f"{name} still holds {count} records")


def check_often_used(folder, faults):
    data = read(os.path.join(folder, OFTEN_USED))
    if data is None:
        faults.append(f"{OFTEN_USED} is missing")
        return
    if len(data) < OFTEN_HEADER:
        faults.append(f"{OFTEN_USED} is short ({len(data)} bytes)")
        return
    (count,) = struct.unpack_from("<h", data, OFTEN_COUNT)
    for i in range(max(count, 0)):
        at = OFTEN_HEADER + i * OFTEN_ITEM + OFTEN_FLAGS
        if at + 4 > len(data):
            faults.append(f"{OFTEN_USED} is short for its {count} places")
            return
        (flags,) = struct.unpack_from("<I", data, at)
        if not flags & OFTEN_UNSET:
            faults.append(f"frequently used place {i + 1} is still set")


def main():
    # The run's output folder (WORK/out/N) or its journal in it.
    out = run_folder(__doc__)
    if out is None:
        return 2
    work = os.path.dirname(os.path.dirname(out))
    folder = os.path.join(work, "device", "NaviData", "NaviParamsFile")
    faults = []
    check_route_params(folder, faults)
    check_stores(folder, faults)
    check_often_used(folder, faults)
    if read(os.path.join(folder, KEPT_ROUTE)) is not None:
        faults.append("the route kept for the way back is still there")
    for fault in faults:
        print(f"check: after the reset {fault} ({folder})", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
