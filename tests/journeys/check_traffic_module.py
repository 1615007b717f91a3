#!/usr/bin/env python3
"""Journey check of the traffic module journey (traffic_module.script).

The engine's journal must show that the traffic module started and what it
handed over:
- a traffic_module event: the map's traffic layer shown, with the module's
  default settings (level offset 1, highest tile level 19);
- a traffic_provider event: the traffic link registered (0), and the provider
  answered the route data's status with 4 (the server has data: the network
  phrase may be spoken).

usage: check_traffic_module.py RUN_FOLDER|JOURNAL
"""
import sys

from journey_check import read_journal, run_folder


def main():
    folder = run_folder(__doc__)
    if folder is None:
        return 2
    events = read_journal(folder)
    started = [e for e in events if e.get("kind") == "traffic_module"]
    provider = [e for e in events if e.get("kind") == "traffic_provider"]
    problems = []
    if len(started) != 1:
        problems.append("%d traffic_module events, one wanted" % len(started))
    else:
        e = started[0]
        if not e.get("layer_shown"):
            problems.append("the traffic layer is not shown: %s" % e)
        if e.get("level_offset") != 1 or e.get("max_level") != 19:
            problems.append("the layer did not take the module's settings: %s" % e)
    if not provider:
        problems.append("no traffic_provider event")
    elif not any(e.get("registered") == 0 and e.get("status") == 4 for e in provider):
        problems.append("the traffic link was not registered with the server answering: %s" % provider)
    for p in problems:
        print("check_traffic_module: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
