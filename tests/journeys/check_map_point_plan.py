#!/usr/bin/env python3
"""Checks the plan request of the map_point_plan journey.

The pressed point becomes the destination under the name of its place
(DEST_NAME), and the start, put on the vehicle without a name, is named
after the road the vehicle stands on by the place naming (START_NAME).

usage: check_map_point_plan.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey_check  # noqa: E402

DEST_NAME = "Yue Tin Court"
START_NAME = "Yuen Wo Road"


def main():
    run = journey_check.run_folder(__doc__)
    if run is None:
        sys.exit(2)
    requests = [e for e in journey_check.read_journal(run) if e["kind"] == "plan_request" and e["result"] == 0]
    if not requests:
        sys.exit("check_map_point_plan: no plan request answered 0")
    r = requests[-1]
    if DEST_NAME not in r["dest_name"] or START_NAME not in r["start_name"]:
        sys.exit("check_map_point_plan: planned from %r to %r, want %r to %r"
                 % (r["start_name"], r["dest_name"], START_NAME, DEST_NAME))
    print("check_map_point_plan: from %s to %s" % (r["start_name"], r["dest_name"]))


if __name__ == "__main__":
    main()
