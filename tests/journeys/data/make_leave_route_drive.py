#!/usr/bin/env python3
"""Writes the drive of the re-plan journey from the Sha Tin extract.

The drive follows Yuen Chau Kok Road (way 32687303) from LEAD_IN metres after
its south-east end, north-west towards Tai Chung Kiu Road, and at the junction
with Kong Pui Street (way 136298052, 388 m along) leaves it: it turns into Kong
Pui Street and follows it to its end. The journey plans a route along Yuen
Chau Kok Road from the drive's first point to a point PLAN_END metres along it,
so the vehicle leaves that route at the junction. The drive runs at 10 m/s
(ramping up over the first 3 s), one fix a second, with Gaussian position noise
of sigma NOISE metres on each axis (fixed seed). It writes

  leave_route.nmea   the receiver's log ($GNRMC, $GNGGA, $GNGSA, $GPGSV, $GLGSV)

and prints the points the journey names (the route's two ends) and the number
of the first fix after the junction (counted from 0), which the journey's check
(tests/journeys/check_replan.py) takes as the fix where the vehicle left the
route.

usage: make_leave_route_drive.py ../shared/data/osm/shatin.osm.bz2 OUTDIR
"""
import bz2
import math
import random
import sys
import xml.etree.ElementTree as ET

from make_sui_wo_drive import along, local, sentences, to_deg

ROAD = "32687303"       # Yuen Chau Kok Road, from its south-east end
SIDE = "136298052"      # Kong Pui Street, from the junction
LEAD_IN = 20.0          # metres along the road where the drive and the route start
PLAN_END = 470.0        # metres along the road where the route ends
SPEED = 10.0            # m/s
NOISE = 2.0             # metres
SEED = 20240604


def read_ways(path, wanted):
    nodes, refs = {}, {}
    for _, el in ET.iterparse(bz2.open(path)):
        if el.tag == "node":
            nodes[el.get("id")] = (float(el.get("lat")), float(el.get("lon")))
            el.clear()
        elif el.tag == "way":
            if el.get("id") in wanted:
                refs[el.get("id")] = [n.get("ref") for n in el.findall("nd")]
            el.clear()
    return nodes, refs


def main():
    nodes, refs = read_ways(sys.argv[1], {ROAD, SIDE})
    outdir = sys.argv[2]
    road, side = refs[ROAD], refs[SIDE]
    junction = next(n for n in road if n in side)
    # The side road from the junction on, whichever end of it the junction is.
    side = side if side[0] == junction else side[::-1]
    assert side[0] == junction, "the junction is not an end of the side road"
    path = road[: road.index(junction) + 1] + side[1:]
    xy, origin = local([nodes[r] for r in path])
    lengths = [0.0]
    for a, b in zip(xy, xy[1:]):
        lengths.append(lengths[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
    at_junction = lengths[road.index(junction)]
    total = lengths[-1]
    rnd = random.Random(SEED)
    lines, s, t, leave_fix = [], LEAD_IN, 0, None
    while s < total:
        t += 1
        v = SPEED * min(1.0, t / 3.0)
        s = min(total, s + v)
        x, y, h = along(xy, s)
        if leave_fix is None and s > at_junction:
            leave_fix = t - 1
        lat, lon = to_deg(x + rnd.gauss(0, NOISE), y + rnd.gauss(0, NOISE), origin)
        lines += sentences(t, True, lat, lon, v, (90 - h) % 360)
    with open(outdir + "/leave_route.nmea", "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    start = to_deg(*along(xy, LEAD_IN)[:2], origin)
    end = to_deg(*along(xy, PLAN_END)[:2], origin) if PLAN_END <= at_junction else None
    if end is None:
        # The route's end lies on the road beyond the junction.
        rxy, rorigin = local([nodes[r] for r in road])
        end = to_deg(*along(rxy, PLAN_END)[:2], rorigin)
    print("fixes %d, junction at %.0f m, first fix past it %d" % (t, at_junction, leave_fix))
    print("route from %.5f %.5f to %.5f %.5f" % (start + end))


if __name__ == "__main__":
    main()
