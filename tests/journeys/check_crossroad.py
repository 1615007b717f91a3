#!/usr/bin/env python3
"""Checks the destination of the crossroad_search journey.

crossroad_search.script searches Yuen Wo Road, chooses Fo Tan Road among the
roads crossing it and sets the junction as destination. The journal's last
plan request must be answered 0 with its destination on the junction: within
NODE_METRES of one of the nodes that Yuen Wo Road and Fo Tan Road share in the
Sha Tin extract (both are dual carriageways there, so they meet at four
nodes), and a route must follow it.

usage: check_crossroad.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey_check  # noqa: E402
from check_plan_points import metres, route_after  # noqa: E402

# OSM nodes on both Yuen Wo Road and Fo Tan Road (lat, lon).
SHARED_NODES = {
    366197788: (22.3891324, 114.1982006),
    1490210033: (22.3890588, 114.1980669),
    1490642074: (22.3889683, 114.1981264),
    1502804403: (22.3890451, 114.1982587),
}
NODE_METRES = 5.0


def main():
    run = journey_check.run_folder(__doc__)
    if run is None:
        sys.exit(2)
    entries = journey_check.read_journal(run)
    requests = [e for e in entries if e["kind"] == "plan_request"]
    if not requests:
        sys.exit("check_crossroad: the journal holds no plan request")
    request = requests[-1]
    if request["result"] != 0:
        sys.exit("check_crossroad: the plan request answered %d" % request["result"])
    node, d = min(((n, metres(request["dest_lat"], request["dest_lon"], *p)) for n, p in SHARED_NODES.items()),
                  key=lambda x: x[1])
    if d > NODE_METRES:
        sys.exit("check_crossroad: the destination %.6f %.6f lies %.0f m from the junction (node %d; at most %.0f m)"
                 % (request["dest_lat"], request["dest_lon"], d, node, NODE_METRES))
    if route_after(entries, request) is None:
        sys.exit("check_crossroad: no route after the plan request")
    print("check_crossroad: destination %s, %.1f m from junction node %d" % (request["dest_name"], d, node))


if __name__ == "__main__":
    main()
