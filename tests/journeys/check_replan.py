#!/usr/bin/env python3
"""Checks the journal of the re-plan journey (replan.script).

The drive (data/leave_route.nmea, written by data/make_leave_route_drive.py)
follows the planned route and leaves it at a junction; its fix LEAVE_FIX
(counted from 0) is the first one past the junction. Positioning asks for a
new route (the fix entries' `reroute`) once it has the vehicle locked on the
road it turned into and has tracked it there for three fixes: at a junction
that is ASK_FIXES fixes after the first one past it. The journal must show:

  - no new route while the vehicle is on the planned route;
  - positioning asking for a new route at the latest on fix LEAVE_FIX + ASK_FIXES;
  - a new route (a `route` entry) within WITHIN_FIXES fixes of that request:
    before the journal's entry of the request's fix + WITHIN_FIXES;
  - the new route starting where the vehicle was: within START_METRES of the
    position of the last fix taken before it;
  - the new route leaving that road the way the vehicle drives it: the next
    fix is on it.

Journal fixes are paired with the log's fixes by their positions, in order.

usage: check_replan.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import json
import math
import os
import sys

LEAVE_FIX = 37
ASK_FIXES = 7
WITHIN_FIXES = 3
START_METRES = 40.0
LOG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "leave_route.nmea")


def degrees(value, hemisphere, width):
    d = float(value[:width])
    m = float(value[width:])
    out = d + m / 60.0
    return -out if hemisphere in ("S", "W") else out


def log_fixes(path):
    out = []
    for line in open(path):
        f = line.strip().split("*")[0].split(",")
        if f[0].endswith("RMC") and f[2] == "A":
            out.append((degrees(f[3], f[4], 2), degrees(f[5], f[6], 3)))
    return out


def metres(a, b):
    dy = (b[0] - a[0]) * 111195.0
    dx = (b[1] - a[1]) * 111195.0 * math.cos(math.radians(a[0]))
    return math.hypot(dx, dy)


def main():
    journal = sys.argv[1]
    if os.path.isdir(journal):
        journal = os.path.join(journal, "journal.jsonl")
    entries = [json.loads(line) for line in open(journal) if line.strip()]
    log = log_fixes(LOG)
    # Each journal fix gets the number of the log's fix at its position.
    fixes, k = [], 0
    for e in entries:
        if e["kind"] != "fix":
            continue
        for j in range(k, len(log)):
            if abs(log[j][0] - e["lat"]) < 3e-6 and abs(log[j][1] - e["lon"]) < 3e-6:
                fixes.append((j, e))
                k = j + 1
                break
    if not fixes:
        sys.exit("check_replan: the journal holds no fix of the log")
    first_fix_t = fixes[0][1]["t"]
    routes = [e for e in entries if e["kind"] == "route"]
    planned = [e for e in routes if e["t"] < first_fix_t]
    if not planned:
        sys.exit("check_replan: no route was planned before the drive")
    leave = next((e for j, e in fixes if j >= LEAVE_FIX), None)
    if leave is None:
        sys.exit("check_replan: the journal ends before fix %d" % LEAVE_FIX)
    early = [e for e in routes if first_fix_t <= e["t"] < leave["t"]]
    if early:
        sys.exit("check_replan: a new route at t=%d while the vehicle was still on the route" % early[0]["t"])
    asked = next(((j, e) for j, e in fixes if j >= LEAVE_FIX and e.get("reroute")), None)
    if asked is None or asked[0] > LEAVE_FIX + ASK_FIXES:
        sys.exit("check_replan: positioning asked for no new route within %d fixes of leaving the route%s"
                 % (ASK_FIXES, " (it asked on fix %d)" % asked[0] if asked else ""))
    deadline = next((e for j, e in fixes if j >= asked[0] + WITHIN_FIXES), None)
    replans = [e for e in routes if e["t"] >= leave["t"]]
    if not replans or (deadline is not None and replans[0]["t"] >= deadline["t"]):
        sys.exit("check_replan: no new route within %d fixes of positioning asking for it on fix %d (t=%d)%s"
                 % (WITHIN_FIXES, asked[0], asked[1]["t"],
                    "; first new route at t=%d" % replans[0]["t"] if replans else ""))
    new = replans[0]
    before = [e for j, e in fixes if e["t"] <= new["t"]][-1]
    gap = metres((before["lat"], before["lon"]), (new["start_lat"], new["start_lon"]))
    if gap > START_METRES:
        sys.exit("check_replan: the new route starts %.0f m from the vehicle (%.6f %.6f, route start %.6f %.6f)"
                 % (gap, before["lat"], before["lon"], new["start_lat"], new["start_lon"]))
    # The new route leaves the vehicle's road the way it drives: the next fix
    # is on the route, not behind it.
    after = next((e for j, e in fixes if e["t"] > new["t"]), None)
    if after is None or not after.get("on_route"):
        sys.exit("check_replan: the fix after the new route (t=%s) is not on it: the route starts behind the vehicle"
                 % (after["t"] if after else "none"))
    print("check_replan: left the route on fix %d, re-route asked on fix %d, new route at t=%d (%d ms after the"
          " request's fix), starting %.0f m from the vehicle, %d m long"
          % (LEAVE_FIX, asked[0], new["t"], new["t"] - asked[1]["t"], gap, new["length_m"]))


if __name__ == "__main__":
    main()
