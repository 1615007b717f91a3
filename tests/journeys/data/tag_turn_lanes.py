#!/usr/bin/env python3
"""Writes the Sha Tin extract with the lanes before exit 12A of Sha Tin Road
tagged: way 256266057 (three lanes up to the exit node 581848437, where the
slip road to Fo Tan leaves on the left) gets turn:lanes
"slight_left|through|through". The shared extract carries no turn:lanes.

    tag_turn_lanes.py IN.osm.bz2 OUT.osm
"""
import sys

from osm_extract import read_extract

WAY = '<way id="256266057"'
TAG = '  <tag k="turn:lanes" v="slight_left|through|through"/>\n'


def main():
    extract = read_extract(__doc__)
    if extract is None:
        return 2
    text, out = extract
    start = text.find(WAY)
    if start < 0:
        print(f"{sys.argv[1]}: no way 256266057", file=sys.stderr)
        return 1
    end = text.find("</way>", start)
    if end < 0 or 'k="turn:lanes"' in text[start:end]:
        print(f"{sys.argv[1]}: way 256266057 is not as expected", file=sys.stderr)
        return 1
    with open(out, "w", encoding="utf-8") as f:
        f.write(text[:end] + TAG + text[end:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
