#!/usr/bin/env python3
"""Checks the itinerary kinds of the catalogue-mode journey.

Run 1 (itinerary_route_saved.script) keeps a route among the saved routes.
Run 2 (itinerary_kinds.script, config itineraries 5,3,3,3,3,3): the journal
names the six kinds' capacities, kind 0 current; kind 0 loaded with the one
route converted; the saved routes' file "RPRouteSchemeParams.qvd" now holds an
itinerary file ("Quelvard@ZCloud Itineray", version 1/6) with one named
record of kind 0. Run 3 (itinerary_kinds_again.script): kind 0 is read back
from its own file, one record, nothing converted.

usage: check_itineraries.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import os
import struct
import sys

from journey_check import numbered_run, run_folder

FILE = "RPRouteSchemeParams.qvd"
KIND_NAME = b"Quelvard@ZCloud Itineray"
KIND_NAME_AT, VERSION_AT = 24, 56
COUNT_AT, CAPACITY_AT, INDEX_AT = 128, 130, 132
HEADER = 156
RECORD_FLAGS, RECORD_NAME, NAME_BYTES = 0, 8, 128
CAPACITIES = [5, 3, 3, 3, 3, 3]


def events(journal, kind):
    return [e for e in journal if e.get("kind") == kind]


def check_file(folder, faults):
    path = os.path.join(folder, FILE)
    try:
        data = open(path, "rb").read()
    except FileNotFoundError:
        faults.append(f"no {path}")
        return
    if len(data) < HEADER or data[KIND_NAME_AT:KIND_NAME_AT + len(KIND_NAME)] != KIND_NAME:
        faults.append(f"{path} is not an itinerary file")
        return
    va, vb = struct.unpack_from("<II", data, VERSION_AT)
    if (va, vb) != (1, 6):
        faults.append(f"{path} has version {va}/{vb}, not the synchronisation form 1/6")
    count, capacity = struct.unpack_from("<hh", data, COUNT_AT)
    if (count, capacity) != (1, CAPACITIES[0]):
        faults.append(f"{path} holds {count} records of {capacity}, not 1 of {CAPACITIES[0]}")
        return
    (index_at,) = struct.unpack_from("<I", data, INDEX_AT)
    offset, size, _crc = struct.unpack_from("<III", data, index_at)
    record = data[index_at + capacity * 12 + offset:][:size]
    if len(record) < RECORD_NAME + NAME_BYTES:
        faults.append(f"{path}: the record is short ({len(record)} bytes)")
        return
    (flags,) = struct.unpack_from("<I", record, RECORD_FLAGS)
    if (flags >> 9) & 0xF != 0:
        faults.append(f"{path}: the record is of kind {(flags >> 9) & 0xF}")
    name = record[RECORD_NAME:RECORD_NAME + NAME_BYTES].decode("utf-16-le").split("\0")[0]
    if not name:
        faults.append(f"{path}: the itinerary has no name")
    else:
        print(f"check: itinerary 0 of kind 0: {name}")


def main():
    run = numbered_run(__doc__)
    if run is None:
        return 2
    journal, number = run
    if number == 1:
        return 0
    faults = []
    kinds = events(journal, "itinerary_kinds")
    if not kinds or kinds[-1].get("capacities") != CAPACITIES or kinds[-1].get("current") != 0:
        faults.append(f"the kinds were not laid out as configured: {kinds}")
    loads = [e for e in events(journal, "itineraries") if e.get("index") == 0]
    converted = number == 2
    if not any(e.get("count") == 1 and e.get("converted") is converted for e in loads):
        faults.append(f"kind 0 did not load one itinerary ({'converted' if converted else 'read back'}): {loads}")
    work = os.path.dirname(os.path.dirname(run_folder(__doc__)))
    check_file(os.path.join(work, "device", "NaviData", "NaviParamsFile"), faults)
    for fault in faults:
        print(f"check: run {number}: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
