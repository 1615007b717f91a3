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
and afterwards a prompt announced the congestion ahead. The snap on_route
shows the route line along the jam in the route's jam colour (a colour the
traffic lines do not use), at least MIN_JAM_PIXELS pixels of the map, and
the route before and after it in the route's own colour. With the traffic
layer switched off (snap layer_off) no pixel has the route's jam colour and
the route keeps its own; switched on again (snap layer_on) the jam's colour
is back as in on_route.

usage: check_traffic_route.py RUN_FOLDER|JOURNAL
"""
import os
import sys

from journey_check import read_journal, read_png, run_folder

CONGESTED = 2
JAM_START = (10, 120)  # metres along the route where the jam may begin
JAM_LENGTH = 200
ROUTE_LENGTH = 560
CONGESTED_TEXT = "拥堵"  # the voice package's word for congested traffic
ROUTE_JAM = (0xE0, 0x11, 0x5F)  # route_jam of the day style
ROUTE = (0x2A, 0x7F, 0xD4)  # route of the day style
MAP_AREA = (90, 96, 700, 410)  # left, top, right, bottom: the map between the buttons
MIN_JAM_PIXELS = 200
MIN_ROUTE_PIXELS = 200
TOLERANCE = 16  # the frame is RGB565


def colour_pixels(rows, colour):
    left, top, right, bottom = MAP_AREA
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if all(abs(p - q) <= TOLERANCE for p, q in zip(rows[y][x][:3], colour)))


def route_colours(folder, name, layer_shown):
    """Problems with the route line's colours in the snap NAME, taken with the
    traffic layer shown or not."""
    snap = os.path.join(folder, name + ".png")
    if not os.path.exists(snap):
        return ["no snap " + name]
    _, _, rows = read_png(snap)
    problems = []
    jam = colour_pixels(rows, ROUTE_JAM)
    plain = colour_pixels(rows, ROUTE)
    if layer_shown and jam < MIN_JAM_PIXELS:
        problems.append("%s: the route along the jam has %d pixels of the route's jam colour, %d wanted"
                        % (name, jam, MIN_JAM_PIXELS))
    if not layer_shown and jam > 0:
        problems.append("%s: with the traffic layer off the route still has %d pixels of its jam colour"
                        % (name, jam))
    if plain < MIN_ROUTE_PIXELS:
        problems.append("%s: the route off the jam has %d pixels of the route's colour, %d wanted"
                        % (name, plain, MIN_ROUTE_PIXELS))
    return problems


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
    for name, layer_shown in (("on_route", True), ("layer_off", False), ("layer_on", True)):
        problems += route_colours(folder, name, layer_shown)
    for p in problems:
        print("check_traffic_route: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
