#!/usr/bin/env python3
"""Writes the receiver logs of the gl_city_ground journey from the Sha Tin extract.

Each log drives along one way at 5 m/s (ramping up over the first 5 s), one fix
a second, then stands still at the way's end for 60 s, as $GNRMC, $GNGGA,
$GNGSA and $GPGSV/$GLGSV sentences (no noise):

  gl_city_square.nmea  Pai Tau Street (way 32559494) driven south-west to its
                       end, 55 m east of the pedestrian square (way 448900882)
  gl_city_wood.nmea    Yiu Wai Street (way 152583141) driven east to its end,
                       at the south edge of the wood south of Sha Kok Street
                       (way 538323568)

usage: make_gl_city_logs.py ../shared/data/osm/shatin.osm.bz2 OUTDIR
"""
import math
import os
import sys

import make_sui_wo_drive as d

LOGS = {'gl_city_square.nmea': '32559494', 'gl_city_wood.nmea': '152583141'}
SPEED = 5.0
STAND = 60


def main():
    for name, way in LOGS.items():
        d.WAY = way
        points = list(reversed(d.read_way(sys.argv[1])))
        xy, origin = d.local(points)
        total = sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(xy, xy[1:]))
        truth = d.truth_track(xy, total, SPEED)
        out = []
        second = 0
        for i in range(9, len(truth), 10):
            _, _, x, y, h, v = truth[i]
            lat, lon = d.to_deg(x, y, origin)
            out += d.sentences(second, True, lat, lon, v, (90 - h) % 360)
            second += 1
        x, y, h = d.along(xy, total)
        lat, lon = d.to_deg(xy[-1][0], xy[-1][1], origin)
        course = (90 - d.along(xy, total - 1)[2]) % 360
        for _ in range(STAND):
            out += d.sentences(second, True, lat, lon, 0.0, course)
            second += 1
        with open(os.path.join(sys.argv[2], name), 'w') as f:
            f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
