#!/usr/bin/env python3
"""Writes the receiver log of the gl_lane_markings journey from the Sha Tin extract.

gl_lane_road.nmea drives Tai Chung Kiu Road (way 136991443, three lanes one
way) in its direction at 5 m/s (ramping up over the first 5 s), one fix a
second, from its first point to its fifth, where it stands still for 60 s with
the road ahead, as $GNRMC, $GNGGA, $GNGSA and $GPGSV/$GLGSV sentences (no
noise).

usage: make_gl_lane_log.py ../shared/data/osm/shatin.osm.bz2 OUTDIR
"""
import make_gl_city_logs as logs


def main():
    # The city logs drive their ways backwards: this one drives the first
    # five points of its way forwards.
    read = logs.d.read_way
    logs.d.read_way = lambda path: list(reversed(read(path)[:5]))
    logs.LOGS = {'gl_lane_road.nmea': '136991443'}
    logs.main()


if __name__ == '__main__':
    main()
