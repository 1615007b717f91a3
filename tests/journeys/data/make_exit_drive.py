#!/usr/bin/env python3
"""Writes the drive of the exit journey from the Sha Tin extract.

The drive follows Sha Tin Road northwards (ways 45247521, 45247010, 45247012
and 256266057, a motorway) to exit 12A (node 581848437) and leaves it on the
slip road towards Fo Tan (way 45656628) to its end, at 72 km/h (ramping up
over the first 5 s), one fix a second, with Gaussian position noise of sigma
2 m on each axis (fixed seed). It writes:

  sha_tin_road_exit.nmea  the receiver's log: $GNRMC, $GNGGA, $GNGSA, $GPGSV, $GLGSV

usage: make_exit_drive.py ../shared/data/osm/shatin.osm.bz2 OUTDIR
"""
import math
import random
import sys

from make_leave_route_drive import read_ways as read_way_nodes
from make_sui_wo_drive import along, local, sentences, to_deg, truth_track

WAYS = ["45247521", "45247010", "45247012", "256266057", "45656628"]
SPEED = 20.0  # m/s


def read_ways(path):
    nodes, refs = read_way_nodes(path, WAYS)
    chain = []
    for w in WAYS:
        pts = [nodes[r] for r in refs[w]]
        chain += pts if not chain else pts[1:]  # consecutive ways share their end node
    return chain


def main():
    points = read_ways(sys.argv[1])
    outdir = sys.argv[2]
    xy, origin = local(points)
    total = sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(xy, xy[1:]))
    rnd = random.Random(20261228)
    truth = truth_track(xy, total, SPEED)
    out = []
    for i in range(9, len(truth), 10):
        _, _, x, y, h, v = truth[i]
        second = (i + 1) // 10
        lat, lon = to_deg(x + rnd.gauss(0, 2), y + rnd.gauss(0, 2), origin)
        out += sentences(second, True, lat, lon, v, (90 - h) % 360)
    with open(outdir + "/sha_tin_road_exit.nmea", "w", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")
    print("length %.0f m, %d fixes" % (total, len(truth) // 10))
    for metres in (0, total - 900, total - 450, total - 380, total):
        x, y, _ = along(xy, metres)
        print("at %.0f m: %.6f %.6f" % ((metres,) + to_deg(x, y, origin)))


if __name__ == "__main__":
    main()
