#!/usr/bin/env python3
"""Checks the via_point_drive journey's journal: a via point passed and the
destination reached in a simulated drive reach the HMI.

- The route driven runs through one via point (two legs).
- After the via point's arrival prompt ("已到达" with its name) and before the
  first prompt of the second leg, route planning raises the passed-waypoint
  event (`route_event` 0) once: its flag word marks a simulated drive (bit 0),
  carries bit 3 and names the announced via point (bits 4-19: 1, the first);
  the HMI keeps bit 1 clear (the via point stays shown) and answers 1. A
  simulated drive has no second call without a word.
- The destination's arrival raises the cancel event (`route_event` 1) with the
  word of a simulated drive (bits 0 and 1), which the HMI answers 0, before
  the arrival prompt ends the journey.
- The status bar's distance counts down to the turns after the via point:
  guidance readouts of the second leg follow the passed event.
- The distance left that the status bar shows is the route's length when the
  drive starts, the second leg's length where the via point is passed, and
  only ever falls on the way.

usage: check_via_passed.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey_check  # noqa: E402

VIA_NAME = "埃索-圓洲角加油站"
ARRIVAL = "已到达沙田市中心"


def fail(message):
    sys.exit("check_via_passed: " + message)


# Metres the simulated drive may have moved between two readouts (15 m a
# step, two steps) and what the route's own measures may round apart.
SLACK_M = 40


def check_distances_left(events, route, passed):
    """The remaining distance of the guidance readouts of the route driven:
    the route's length at the start, the second leg's at the via point, and
    never growing."""
    shown = [e for e in events if e["kind"] == "guidance" and e["t"] > route["t"]]
    if not shown:
        fail("no distance readout on the route driven")
    if abs(shown[0]["remaining_m"] - route["length_m"]) > SLACK_M:
        fail("the drive starts with %d m left on a route of %d m" % (shown[0]["remaining_m"], route["length_m"]))
    for a, b in zip(shown, shown[1:]):
        if b["remaining_m"] > a["remaining_m"]:
            fail("the distance left grew from %d m to %d m at %d ms" % (a["remaining_m"], b["remaining_m"], b["t"]))
    second = route["legs_m"][1]
    at_via = [e for e in shown if e["t"] > passed["t"]][0]
    if abs(at_via["remaining_m"] - second) > SLACK_M:
        fail("%d m left where the via point was passed, the second leg is %d m" % (at_via["remaining_m"], second))


def main():
    run = journey_check.run_folder(__doc__)
    if run is None:
        return 2
    events = journey_check.read_journal(run)
    routes = [e for e in events if e["kind"] == "route"]
    if not routes or routes[-1]["legs"] != 2:
        fail("the route driven has %s legs, 2 expected" % (routes[-1]["legs"] if routes else "no"))
    prompts = [e for e in events if e["kind"] == "prompt"]
    route_events = [e for e in events if e["kind"] == "route_event"]

    at_via = [p for p in prompts if p["text"].startswith("已到达" + VIA_NAME)]
    if not at_via:
        fail("no arrival prompt at the via point %s" % VIA_NAME)
    after_via = [p for p in prompts if p["t"] > at_via[0]["t"]]
    if not after_via:
        fail("no prompt after the via point")
    passed = [e for e in route_events if e["event"] == 0]
    if len(passed) != 1:
        fail("%d passed-waypoint events, one expected: %s" % (len(passed), passed))
    p = passed[0]
    if not at_via[0]["t"] <= p["t"] <= after_via[0]["t"]:
        fail("the passed-waypoint event at %d ms is not between the via point's arrival prompt (%d ms) "
             "and the next prompt (%d ms)" % (p["t"], at_via[0]["t"], after_via[0]["t"]))
    word = p["flags_in"]
    if word is None or word & 1 == 0 or word & 8 == 0 or (word >> 4) & 0xFFFF != 1:
        fail("the passed-waypoint word %s: a simulated drive (bit 0), bit 3 and via point 1 expected" % word)
    if p["flags_out"] & 2 or p["answer"] != 1:
        fail("the HMI gave back %s and answered %s: bit 1 clear and 1 expected" % (p["flags_out"], p["answer"]))
    second_leg = [e for e in events if e["kind"] == "guidance" and e["t"] > p["t"]]
    if not second_leg:
        fail("no distance readout after the via point was passed")
    check_distances_left(events, routes[-1], p)

    arrival = [q for q in prompts if q["text"].startswith(ARRIVAL)]
    if not arrival:
        fail("no arrival prompt at the destination")
    cancels = [e for e in route_events if e["event"] == 1 and e["t"] <= arrival[0]["t"]]
    if len(cancels) != 1:
        fail("%d cancel events up to the arrival prompt, one expected" % len(cancels))
    c = cancels[0]
    if c["flags_in"] != 3 or c["answer"] != 0 or c["t"] < p["t"]:
        fail("the arrival's cancel event %s: word 3 (simulated, cancelled) after the via point, answer 0 expected" % c)
    print("check_via_passed: via point passed at %d ms (word %d), arrival at %d ms"
          % (p["t"], word, c["t"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
