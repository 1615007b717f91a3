#!/usr/bin/env python3
"""Checks the share journey (share_place.script): the QR code that the share
dialog D01 draws decodes, with an independent decoder (zbarimg of zbar-tools),
to the share link of the place the driver saved in the address book.

The run's output folder holds the snap "share.png"; the run's device copy
(WORK/device, run_journey.sh) holds the address book "AddrParams.qvd" with the
saved place as its first entry. The link is
http://HOST/?f=k&k=CODE&z=SCALE&n=NAME: CODE, the place's nine-character
location code, must lie within a few metres of the saved entry's position, and
NAME, percent-encoded UTF-8, must be the entry's name.

usage: check_share_qr.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import urllib.parse

from journey_check import run_folder

MAP_UNITS_PER_DEGREE = 3600000
# The location code: the quadrant character, then x and y offsets of four digits
# each, least significant first, in code units of 100 map units from the
# code's origin (util/zcode.cpp).
CODE_ORIGIN = (333700, 237300)
CODE_MIN_X, CODE_MIN_Y, CODE_EAST_X, CODE_NORTH_Y = 2520000, 180000, 3780000, 1440000
DIGITS34 = "0123456789abcdefghijkmnpqrstuvwxyz"
DIGITS35 = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ"
ENTRIES_SECTION = 184   # the address book's entry section: int16 count, int16 capacity, uint32 offset
ENTRY_X, ENTRY_Y, ENTRY_NAME, NAME_UNITS = 0, 4, 8, 20
TOLERANCE_M = 10


def decode_code(code):
    """The map point (x, y) of a location code, or None."""
    if len(code) != 9:
        return None
    if "5" <= code[0] <= "8":
        base, quadrant, digits = 34, int(code[0]) - 4, DIGITS34
        values = {c: i for i, c in enumerate(digits)}
        values.update({"l": 0, "o": 0})
        text = code.lower()
    elif "1" <= code[0] <= "4":
        base, quadrant, digits = 35, int(code[0]), DIGITS35
        values = {c: i for i, c in enumerate(digits)}
        values.update({"O": 0})
        text = code.upper()
    else:
        return None
    offsets = []
    for group in (text[1:5], text[5:9]):
        v, mult = 0, 1
        for c in group:
            if c not in values:
                return None
            v += values[c] * mult
            mult *= base
        offsets.append(v)
    ox = CODE_EAST_X if quadrant in (1, 4) else CODE_MIN_X
    oy = CODE_NORTH_Y if quadrant in (1, 2) else CODE_MIN_Y
    return ((ox + offsets[0]) * 100 + CODE_ORIGIN[0], (oy + offsets[1]) * 100 + CODE_ORIGIN[1])


def metres(a, b):
    lat = math.radians((a[1] + b[1]) / 2 / MAP_UNITS_PER_DEGREE)
    dx = (a[0] - b[0]) / MAP_UNITS_PER_DEGREE * 111320 * math.cos(lat)
    dy = (a[1] - b[1]) / MAP_UNITS_PER_DEGREE * 110574
    return math.hypot(dx, dy)


def saved_place(book_path):
    with open(book_path, "rb") as f:
        data = f.read()
    count, _capacity, offset = struct.unpack_from("<hhI", data, ENTRIES_SECTION)
    if count < 1 or offset + ENTRY_NAME + 2 * NAME_UNITS > len(data):
        return None
    x, y = struct.unpack_from("<ii", data, offset + ENTRY_X)
    units = struct.unpack_from(f"<{NAME_UNITS}H", data, offset + ENTRY_NAME)
    name = "".join(chr(u) for u in units).split("\0")[0]
    return (x, y), name


def main():
    out = run_folder(__doc__)
    if out is None:
        return 2
    work = os.path.dirname(os.path.dirname(out))
    snap = os.path.join(out, "share.png")
    if not os.path.exists(snap):
        print(f"check: no snap {snap}", file=sys.stderr)
        return 1
    zbarimg = shutil.which("zbarimg")
    if zbarimg is None:
        print("check: zbarimg is missing (scripts/setup installs zbar-tools)", file=sys.stderr)
        return 1
    run = subprocess.run([zbarimg, "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", snap],
                         capture_output=True, text=True)
    links = [line for line in run.stdout.splitlines() if line.strip()]
    if run.returncode != 0 or len(links) != 1:
        print(f"check: zbarimg found {len(links)} codes in {snap} (status {run.returncode}): {run.stderr.strip()}",
              file=sys.stderr)
        return 1
    link = links[0]
    parsed = urllib.parse.urlsplit(link)
    query = urllib.parse.parse_qs(parsed.query, keep_blank_values=True)
    faults = []
    if parsed.scheme != "http" or query.get("f") != ["k"]:
        faults.append(f"the link is not a place share: {link}")
    if not parsed.netloc:
        faults.append(f"the link names no host of the share service: {link}")
    book = os.path.join(work, "device", "NaviData", "NaviParamsFile", "AddrParams.qvd")
    saved = saved_place(book) if os.path.exists(book) else None
    if saved is None:
        faults.append(f"no saved place in {book}")
    else:
        (point, name) = saved
        shared = decode_code(query.get("k", [""])[0])
        if shared is None:
            faults.append(f"the link's location code does not decode: {link}")
        elif metres(shared, point) > TOLERANCE_M:
            faults.append(f"the shared place lies {metres(shared, point):.0f} m from the saved one ({link})")
        shared_name = query.get("n", [""])[0]
        if shared_name != name:
            faults.append(f"the link names {shared_name!r}, the saved place is {name!r}")
    for fault in faults:
        print(f"check: {fault}", file=sys.stderr)
    if not faults:
        print(f"check: the QR code decodes to {link}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
