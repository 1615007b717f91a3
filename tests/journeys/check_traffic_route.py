#!/usr/bin/env python3
"""Journey check of traffic along the route (traffic_route.script).

The traffic server's feed jams links 357 and 358 of Yuen Chau Kok Road and
lets 356 and 359 flow freely; the route runs along the road from link 356.
While the route is driven the engine's journal must show the route's traffic
as the traffic module merged it (route_traffic events):
- the route's traffic code is 2 (congested);
- its entries are the jammed stretch only, level 2, starting JAM_START metres
  along the route (link 356 before it) and covering at least JAM_LENGTH metres
  (links 357 and 358) within the route;
and afterwards a prompt announced the congestion ahead.

usage: check_traffic_route.py RUN_FOLDER|JOURNAL
"""
import sys

from journey_check import read_journal, run_folder

CONGESTED = 2
JAM_START = (10, 120)  # metres along the route where the jam may begin
JAM_LENGTH = 200
ROUTE_LENGTH = 560
CONGESTED_TEXT = "拥堵"  # the voice package's word for congested traffic


def main():
    folder = run_folder(__doc__)
    if folder is None:
        return 2
    events = read_journal(folder)
    merged = [e for e in events if e.get("kind") == "route_traffic"]
    problems = []
    if not merged:
        problems.append("no route_traffic event: the route's traffic was never merged")
    else:
        e = merged[0]
        entries = e.get("entries") or []
        if e.get("code") != CONGESTED:
            problems.append("the route's traffic code is %s, congested (2) wanted: %s" % (e.get("code"), e))
        if not entries:
            problems.append("the route's traffic has no entries: %s" % e)
        elif any(level != CONGESTED for _, _, level in entries):
            problems.append("an entry that is not the jam: %s" % entries)
        else:
            start = entries[0][0]
            end = max(x[1] for x in entries)
            if not JAM_START[0] <= start <= JAM_START[1]:
                problems.append("the jam starts %d m along the route, %s wanted" % (start, JAM_START))
            if end - start < JAM_LENGTH or end > ROUTE_LENGTH:
                problems.append("the jam runs from %d m to %d m along the route" % (start, end))
        first = merged[0]["t"]
        said = [p for p in events if p.get("kind") == "prompt" and p.get("t", 0) >= first
                and CONGESTED_TEXT in p.get("text", "")]
        if not said:
            problems.append("no prompt announced the congestion after the route's traffic was merged")
    for p in problems:
        print("check_traffic_route: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
