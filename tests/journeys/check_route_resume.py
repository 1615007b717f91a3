#!/usr/bin/env python3
"""Checks the journals of the route-resume journey.

Run 2 (route_resume_again.script) goes on with the stored route: its journal
must hold a plan request of the resumed route (run -1), answered 0, from the
vehicle (within START_METRES of the receiver log's first fix on Sui Wo Road)
to the destination the first run planned to. Run 3 declines: its journal
holds no plan request. The other runs have nothing to check here.

usage: check_route_resume.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey_check  # noqa: E402

FIRST_FIX = (22.398342, 114.192640)
DESTINATION = (22.389, 114.201)
START_METRES = 80.0
DEST_METRES = 5.0


def metres(a, b):
    k = math.pi / 180.0
    x = (b[1] - a[1]) * k * math.cos((a[0] + b[0]) * k / 2)
    y = (b[0] - a[0]) * k
    return 6371000.0 * math.hypot(x, y)


def main():
    run = journey_check.run_folder(__doc__)
    if run is None:
        sys.exit(2)
    requests = [e for e in journey_check.read_journal(run) if e["kind"] == "plan_request"]
    number = os.path.basename(run)
    if number == "2":
        resumed = [r for r in requests if r["run"] == -1]
        if not resumed:
            sys.exit("check_route_resume: going on planned nothing; requests: %s" % requests)
        r = resumed[-1]
        start, dest = (r["start_lat"], r["start_lon"]), (r["dest_lat"], r["dest_lon"])
        if r["result"] != 0:
            sys.exit("check_route_resume: the resumed plan answered %d" % r["result"])
        if metres(start, FIRST_FIX) > START_METRES:
            sys.exit("check_route_resume: the resumed route starts %.0f m from the vehicle" % metres(start, FIRST_FIX))
        if metres(dest, DESTINATION) > DEST_METRES:
            sys.exit("check_route_resume: the resumed route goes %.0f m from the stored destination"
                     % metres(dest, DESTINATION))
        print("check_route_resume: resumed from %s, %.0f m from the vehicle" % (r["start_name"], metres(start, FIRST_FIX)))
    elif number == "3" and requests:
        sys.exit("check_route_resume: declining planned a route: %s" % requests)


if __name__ == "__main__":
    main()
