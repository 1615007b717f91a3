#!/usr/bin/env python3
"""Writes the logs of the update-reminder journey from the Sui Wo Road log.

The first SECONDS seconds of sui_wo_road.nmea, once for each day from
FIRST (YYYY-MM-DD) on, DAYS days in all: every RMC sentence's date becomes
that day and its checksum is written again. Each run of the journey sees its
first fix on another day.

usage: make_dated_logs.py sui_wo_road.nmea OUT_PREFIX FIRST DAYS [SECONDS]
  (writes OUT_PREFIX1.nmea ... OUT_PREFIX<DAYS>.nmea)
"""
import datetime
import sys

from make_sui_wo_drive import checksum


def main():
    src, prefix, first, days = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    seconds = int(sys.argv[5]) if len(sys.argv) > 5 else 20
    start = datetime.date.fromisoformat(first)
    lines = [line.strip() for line in open(src) if line.startswith("$") and "*" in line]
    for n in range(days):
        day = (start + datetime.timedelta(days=n)).strftime("%d%m%y")
        out, first_secs = [], None
        for line in lines:
            fields = line[1:line.index("*")].split(",")
            if fields[0][2:] in ("RMC", "GGA") and fields[1]:
                t = fields[1]
                secs = int(t[0:2]) * 3600 + int(t[2:4]) * 60 + int(t[4:6])
                first_secs = secs if first_secs is None else first_secs
                if secs - first_secs >= seconds:
                    break
            if fields[0][2:] == "RMC":
                fields[9] = day
            out.append(checksum(",".join(fields)))
        with open("%s%d.nmea" % (prefix, n + 1), "w") as f:
            f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
