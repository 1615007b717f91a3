#!/usr/bin/env python3
"""Writes the Sha Tin extract with the lanes before exit 12A of Sha Tin Road
tagged: way 256266057 (three lanes up to the exit node 581848437, where the
slip road to Fo Tan leaves on the left) gets turn:lanes
"slight_left|through|through". The shared extract carries no turn:lanes.

    tag_turn_lanes.py IN.osm.bz2 OUT.osm
"""
import bz2
import sys

WAY = '<way id="256266057"'
TAG = '  <tag k="turn:lanes" v="slight_left|through|through"/>\n'


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with bz2.open(sys.argv[1], "rt", encoding="utf-8") as f:
        text = f.read()
    start = text.find(WAY)
    if start < 0:
        print(f"{sys.argv[1]}: no way 256266057", file=sys.stderr)
        return 1
    end = text.find("</way>", start)
    if end < 0 or 'k="turn:lanes"' in text[start:end]:
        print(f"{sys.argv[1]}: way 256266057 is not as expected", file=sys.stderr)
        return 1
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text[:end] + TAG + text[end:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
