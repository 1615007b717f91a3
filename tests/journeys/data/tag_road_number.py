#!/usr/bin/env python3
"""Writes the Sha Tin extract with a road number of the national series: the
ways of Tai Po Road – Sha Tin (大埔公路－沙田段), route 9 in the extract
(ref "9"), get ref "G9". This is a test tag: the extract's road numbers are
plain digits, and only numbers of the G and S series get road-number shields.

    tag_road_number.py IN.osm.bz2 OUT.osm
"""
import re
import sys

from osm_extract import read_extract

NAME = '<tag k="name" v="大埔公路－沙田段 Tai Po Road – Sha Tin"/>'
REF = '<tag k="ref" v="9"/>'
NEW_REF = '<tag k="ref" v="G9"/>'
WAY = re.compile(r'<way id="\d+".*?</way>', re.S)


def main():
    extract = read_extract(__doc__)
    if extract is None:
        return 2
    text, out = extract
    tagged = 0

    def retag(m):
        nonlocal tagged
        way = m.group(0)
        if NAME not in way or REF not in way:
            return way
        tagged += 1
        return way.replace(REF, NEW_REF, 1)

    text = WAY.sub(retag, text)
    if tagged == 0:
        print(f"{sys.argv[1]}: no way of Tai Po Road – Sha Tin with ref 9", file=sys.stderr)
        return 1
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
