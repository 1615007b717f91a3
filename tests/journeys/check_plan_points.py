#!/usr/bin/env python3
"""Checks the journals of the start and via-point journeys.

plan_from_start.script sets 瀝源公共圖書館 (Lek Yuen Public Library) as the
start on its result page and then a fuel station as destination. The journal
must show a plan request (`plan_request`) that names the library as its start
and a destination beside it, answered 0, and the route planned after it
starting within START_METRES of that start.

plan_via_point.script plans a route, then adds a fuel station as via point on
the nearby results page. The journal must show a plan request with exactly
one via point, answered 0; the route after it must be longer than the route
before it, run in two legs and pass the via point: the leg joint (where the
first leg ends on its road) within VIA_METRES of the point asked for.

The journey is told apart by its journal: a request with a via point makes
it the via-point journey.

usage: check_plan_points.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey_check  # noqa: E402

START_NAME = "瀝源公共圖書館"
START_METRES = 60.0
VIA_METRES = 120.0


def metres(lat1, lon1, lat2, lon2):
    k = math.pi / 180.0
    x = (lon2 - lon1) * k * math.cos((lat1 + lat2) * k / 2)
    y = (lat2 - lat1) * k
    return 6371000.0 * math.hypot(x, y)


def route_after(entries, request):
    later = [e for e in entries if e["kind"] == "route" and e["t"] >= request["t"]]
    return later[0] if later else None


def check_start(entries, requests):
    named = [r for r in requests if r["result"] == 0 and START_NAME in r["start_name"] and r["dest_lat"] > 0]
    if not named:
        sys.exit("check_plan_points: no successful plan request starts at %s; starts asked: %s"
                 % (START_NAME, [r["start_name"] for r in requests]))
    request = named[-1]
    route = route_after(entries, request)
    if route is None:
        sys.exit("check_plan_points: no route after the plan request from %s" % START_NAME)
    d = metres(request["start_lat"], request["start_lon"], route["start_lat"], route["start_lon"])
    if d > START_METRES:
        sys.exit("check_plan_points: the route starts %.0f m from %s (at most %.0f m)" % (d, START_NAME, START_METRES))
    print("check_plan_points: route of %d m from %s (%.0f m from the start asked)" % (route["length_m"], START_NAME, d))


def check_via(entries, requests):
    with_via = [r for r in requests if r["vias"]]
    request = with_via[-1]
    if request["result"] != 0 or len(request["vias"]) != 1:
        sys.exit("check_plan_points: the via-point request answered %d with %d via points"
                 % (request["result"], len(request["vias"])))
    via = request["vias"][0]
    before = [e for e in entries if e["kind"] == "route" and e["t"] < request["t"]]
    route = route_after(entries, request)
    if not before or route is None:
        sys.exit("check_plan_points: a route before and after the via-point request expected")
    direct = before[-1]
    if route["length_m"] <= direct["length_m"]:
        sys.exit("check_plan_points: through the via point %d m, the direct route %d m"
                 % (route["length_m"], direct["length_m"]))
    if route["legs"] != 2 or len(route["joints"]) != 1:
        sys.exit("check_plan_points: the route through the via point has %d legs" % route["legs"])
    lat, lon = route["joints"][0]
    d = metres(via["via_lat"], via["via_lon"], lat, lon)
    if d > VIA_METRES:
        sys.exit("check_plan_points: the route passes %.0f m from the via point %s (at most %.0f m)"
                 % (d, via["via_name"], VIA_METRES))
    print("check_plan_points: direct %d m, through %s %d m, passing %.0f m from it"
          % (direct["length_m"], via["via_name"], route["length_m"], d))


def main():
    run = journey_check.run_folder(__doc__)
    if run is None:
        sys.exit(2)
    entries = [json.loads(line) for line in open(os.path.join(run, "journal.jsonl")) if line.strip()]
    requests = [e for e in entries if e["kind"] == "plan_request"]
    if not requests:
        sys.exit("check_plan_points: the journal holds no plan request")
    if any(r["vias"] for r in requests):
        check_via(entries, requests)
    else:
        check_start(entries, requests)


if __name__ == "__main__":
    main()
