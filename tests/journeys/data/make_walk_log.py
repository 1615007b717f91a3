#!/usr/bin/env python3
"""Writes sui_wo_road_walk.nmea: Sui Wo Road (way 135716462) walked from its north
end at 1 m/s (ramping up over the first 5 s), one fix a second for 300 s, with
Gaussian position noise of sigma 5 m on each axis (fixed seed) and a course
from the noisy fixes' own track, as a receiver reports it at walking pace. Each
epoch is preceded by a comment line "# truth LAT LON" with the true position
(players and parsers skip comment lines).

usage: make_walk_log.py ../shared/data/osm/shatin.osm.bz2 OUTDIR
"""
import math
import random
import sys

import make_sui_wo_drive as d

SPEED = 1.0
SECONDS = 300


def main():
    points = d.read_way(sys.argv[1])
    xy, origin = d.local(points)
    total = sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(xy, xy[1:]))
    rnd = random.Random(20240604)
    truth = d.truth_track(xy, total, SPEED)
    out = []
    for i in range(9, min(len(truth), SECONDS * 10), 10):
        _, _, x, y, h, v = truth[i]
        second = (i + 1) // 10
        nx, ny = x + rnd.gauss(0, 5), y + rnd.gauss(0, 5)
        course = (90 - h + rnd.gauss(0, 25)) % 360
        lat, lon = d.to_deg(nx, ny, origin)
        tl = d.to_deg(x, y, origin)
        out.append("# truth %.6f %.6f" % tl)
        out += d.sentences(second, True, lat, lon, v, course)
    with open(sys.argv[2] + "/sui_wo_road_walk.nmea", "w", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")
    print("%d fixes" % (len(out) // 4))


if __name__ == "__main__":
    main()
