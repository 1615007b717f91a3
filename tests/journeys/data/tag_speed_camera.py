#!/usr/bin/env python3
"""Writes the Sha Tin extract with a speed camera on Yuen Wo Road: node
5058480638, on the north-east-bound carriageway (way 136991454) some 500 m
before Fo Tan Road, becomes highway=speed_camera with maxspeed 70 (a camera of 50 km/h or less on an
ordinary road is not announced). The shared
extract carries no cameras.

    tag_speed_camera.py IN.osm.bz2 OUT.osm
"""
import sys

from osm_extract import read_extract

NODE = '<node id="5058480638"'
TAGS = ('  <tag k="highway" v="speed_camera"/>\n'
        '  <tag k="maxspeed" v="70"/>\n')


def main():
    extract = read_extract(__doc__)
    if extract is None:
        return 2
    text, out = extract
    start = text.find(NODE)
    end = text.find("/>", start) if start >= 0 else -1
    if start < 0 or end < 0 or "\n" in text[start:end]:
        print(f"{sys.argv[1]}: node 5058480638 is not as expected", file=sys.stderr)
        return 1
    with open(out, "w", encoding="utf-8") as f:
        f.write(text[:end] + ">\n" + TAGS + " </node>" + text[end + 2:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
