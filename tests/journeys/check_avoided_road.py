#!/usr/bin/env python3
"""Checks the journal of the avoided-road journey (avoided_road.script).

The script plans a route, avoids a road of it from the route's maneuver list
(R2), confirms the detour (B02) and plans the same route again. The journal
must show:

  - the first route;
  - after the avoidance a route that differs from the first (length or links)
    and, just before it, the avoided-road store keeping at least one road of
    which the new route runs over none (`avoided_roads`: count >= 1,
    on_route 0);
  - the avoid confirmation (B02) comparing the detour with the first route,
    which was kept: its figures (`detour`: compared 1, length_m) are the
    detour's extra length over the first route;
  - the route planned again taking the same way round: the store still
    keeps the road, the route runs over none of them and is the detour, not
    the first route.

usage: check_avoided_road.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import json
import os
import sys


def main():
    journal = sys.argv[1]
    if os.path.isdir(journal):
        journal = os.path.join(journal, "journal.jsonl")
    entries = [json.loads(line) for line in open(journal) if line.strip()]
    routes = [e for e in entries if e["kind"] == "route"]
    if len(routes) < 3:
        sys.exit("check_avoided_road: %d routes in the journal, 3 expected (first, detour, again)" % len(routes))
    first, detour, again = routes[0], routes[-2], routes[-1]

    def store_before(route):
        kept = [e for e in entries if e["kind"] == "avoided_roads" and e["t"] <= route["t"]]
        return kept[-1] if kept else None

    def same(a, b):
        return a["length_m"] == b["length_m"] and a["links"] == b["links"]

    for name, route in (("detour", detour), ("planned again", again)):
        s = store_before(route)
        if s is None or s["count"] < 1:
            sys.exit("check_avoided_road: the store kept no avoided road before the %s route" % name)
        if s["on_route"] != 0:
            sys.exit("check_avoided_road: the %s route runs over %d avoided road(s)" % (name, s["on_route"]))
        if same(route, first):
            sys.exit("check_avoided_road: the %s route is the first route (%d m, %d links)"
                     % (name, route["length_m"], route["links"]))
    shown = [e for e in entries if e["kind"] == "detour"]
    if not shown:
        sys.exit("check_avoided_road: the avoid confirmation journaled no detour figures")
    if shown[0]["compared"] != 1:
        sys.exit("check_avoided_road: the avoid confirmation had no kept route to compare the detour with")
    extra = detour["length_m"] - first["length_m"]
    if shown[0]["length_m"] != extra:
        sys.exit("check_avoided_road: the avoid confirmation shows %+d m; the detour is %+d m longer"
                 % (shown[0]["length_m"], extra))
    if not same(detour, again):
        sys.exit("check_avoided_road: planned again the route is %d m, %d links; the detour was %d m, %d links"
                 % (again["length_m"], again["links"], detour["length_m"], detour["links"]))
    print("check_avoided_road: first %d m, detour %d m (shown %+d m, %+d s), again %d m" %
          (first["length_m"], detour["length_m"], shown[0]["length_m"], shown[0]["time_s"], again["length_m"]))


if __name__ == "__main__":
    main()
