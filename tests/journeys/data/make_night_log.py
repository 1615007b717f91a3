#!/usr/bin/env python3
"""Writes the night log of the day/night journey from the Sui Wo Road log.

The first SECONDS seconds of sui_wo_road.nmea, with every sentence's UTC hour
moved by HOURS (04 becomes 12: 20:00 local time in Hong Kong, after sunset)
and its checksum written again.

usage: make_night_log.py sui_wo_road.nmea sui_wo_road_night.nmea [SECONDS] [HOURS]
"""
import sys

from make_sui_wo_drive import checksum

TIMED = ("RMC", "GGA")


def main():
    src, dst = sys.argv[1], sys.argv[2]
    seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    hours = int(sys.argv[4]) if len(sys.argv) > 4 else 8
    out, first = [], None
    for line in open(src):
        line = line.strip()
        if not line.startswith("$") or "*" not in line:
            continue
        body = line[1:line.index("*")]
        fields = body.split(",")
        if fields[0][2:] in TIMED and fields[1]:
            t = fields[1]
            secs = int(t[0:2]) * 3600 + int(t[2:4]) * 60 + int(t[4:6])
            if first is None:
                first = secs
            if secs - first >= seconds:
                break
            fields[1] = "%02d%s" % ((int(t[0:2]) + hours) % 24, t[2:])
        out.append(checksum(",".join(fields)))
    open(dst, "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
