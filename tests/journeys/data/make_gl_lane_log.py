#!/usr/bin/env python3
"""Writes the receiver logs of the gl_lane_markings journey from the Sha Tin extract.

gl_lane_road.nmea drives Tai Chung Kiu Road (way 136991443, three lanes one
way) in its direction at 5 m/s (ramping up over the first 5 s), one fix a
second, from its first point to its fifth, where it stands still for 60 s with
the road ahead; gl_crossing_road.nmea drives Ngan Shing Street (way
135995539, two lanes one way) the same way from its first point to its
fourth, between its crossings at the third and the fifth. Both as $GNRMC,
$GNGGA, $GNGSA and $GPGSV/$GLGSV sentences (no noise).

usage: make_gl_lane_log.py ../shared/data/osm/shatin.osm.bz2 OUTDIR
"""
import make_gl_city_logs as logs

# Log: the way and how many of its first points are driven.
LOGS = {'gl_lane_road.nmea': ('136991443', 5), 'gl_crossing_road.nmea': ('135995539', 4)}


def main():
    # The city logs drive their ways backwards: these drive the first points
    # of their ways forwards.
    read = logs.d.read_way
    for name, (way, points) in LOGS.items():
        logs.d.read_way = lambda path, n=points: list(reversed(read(path)[:n]))
        logs.LOGS = {name: way}
        logs.main()


if __name__ == '__main__':
    main()
