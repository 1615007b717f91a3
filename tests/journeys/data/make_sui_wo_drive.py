#!/usr/bin/env python3
"""Writes the Sui Wo Road drive of the GPS journeys from the Sha Tin extract.

The drive follows the geometry of way 135716462 (Sui Wo Road) from its north end
to its south end at 36 km/h (ramping up over the first 5 s), one fix a second,
with Gaussian position noise of sigma 5 m on each axis (fixed seed). It writes:

  sui_wo_road.nmea      the receiver's log: $GNRMC, $GNGGA, $GNGSA, $GPGSV, $GLGSV
  sui_wo_road_gap.nmea  its first GAP_LOG_END seconds with a 30 s outage (RMC
                        status V, GGA quality 0, no satellites) from fix GAP_START on
  sui_wo_road.sensors   the head unit's gyro and odometer samples of those
                        seconds (10 Hz, 5 pulses a metre, NAVISENSOR 1)

usage: make_sui_wo_drive.py ../shared/data/osm/shatin.osm.bz2 OUTDIR
"""
import bz2
import math
import random
import sys
import xml.etree.ElementTree as ET

WAY = "135716462"
SPEED = 10.0  # m/s
GAP_START, GAP_LENGTH = 40, 30
GAP_LOG_END = 100  # the outage log and the sensors end here (seconds)
EARTH = 6371008.8
PULSES_PER_METRE = 5.0


def read_way(path):
    nodes, refs = {}, None
    for _, el in ET.iterparse(bz2.open(path)):
        if el.tag == "node":
            nodes[el.get("id")] = (float(el.get("lat")), float(el.get("lon")))
        elif el.tag == "way":
            if el.get("id") == WAY:
                refs = [n.get("ref") for n in el.findall("nd")]
            el.clear()
    return [nodes[r] for r in refs]


def local(points):
    lat0, lon0 = points[0]
    k = math.cos(math.radians(lat0))
    xy = [(math.radians(lon - lon0) * EARTH * k, math.radians(lat - lat0) * EARTH) for lat, lon in points]
    return xy, (lat0, lon0, k)


def to_deg(x, y, origin):
    lat0, lon0, k = origin
    return lat0 + math.degrees(y / EARTH), lon0 + math.degrees(x / (EARTH * k))


def along(xy, s):
    """Point and heading (degrees, counter-clockwise from east) at distance s."""
    for (x0, y0), (x1, y1) in zip(xy, xy[1:]):
        d = math.hypot(x1 - x0, y1 - y0)
        if s <= d or (x1, y1) == xy[-1]:
            t = min(1.0, s / d) if d > 0 else 0
            return x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, math.degrees(math.atan2(y1 - y0, x1 - x0))
        s -= d
    return xy[-1][0], xy[-1][1], 0


def checksum(body):
    c = 0
    for ch in body:
        c ^= ord(ch)
    return "$%s*%02X" % (body, c)


def dm(value, lat):
    a = abs(value)
    d = int(a)
    m = (a - d) * 60
    return ("%02d%07.4f" if lat else "%03d%07.4f") % (d, m), ("N" if value >= 0 else "S") if lat else ("E" if value >= 0 else "W")


SATS_GP = [(5, 62, 30, 42), (13, 45, 110, 40), (15, 30, 200, 38), (18, 71, 300, 44), (20, 25, 45, 35), (24, 12, 160, 30), (29, 55, 250, 41)]
SATS_GL = [(66, 40, 80, 36), (75, 58, 220, 39), (76, 22, 320, 33)]


def gsv(talker, sats):
    out = []
    n = (len(sats) + 3) // 4 if sats else 1
    for i in range(n):
        body = "%sGSV,%d,%d,%02d" % (talker, n, i + 1, len(sats))
        for s in sats[i * 4:(i + 1) * 4]:
            body += ",%02d,%02d,%03d,%02d" % s
        out.append(checksum(body))
    return out


def sentences(t, fix, lat, lon, speed_ms, course):
    # The sky view every fifth second, as many receivers send it.
    sky = t % 5 == 0
    hh, mm, ss = 4 + t // 3600, t // 60 % 60, t % 60
    tm = "%02d%02d%02d.00" % (hh, mm, ss)
    date = "030624"
    if fix:
        la, ns = dm(lat, True)
        lo, ew = dm(lon, False)
        rmc = "GNRMC,%s,A,%s,%s,%s,%s,%.2f,%.1f,%s,,,A" % (tm, la, ns, lo, ew, speed_ms / 0.514444, course, date)
        gga = "GNGGA,%s,%s,%s,%s,%s,1,10,0.9,12.0,M,-2.5,M,," % (tm, la, ns, lo, ew)
        gsa = "GNGSA,A,3,05,13,15,18,20,24,29,66,75,76,,,1.6,0.9,1.3"
        lines = [rmc, gga, gsa]
        out = [checksum(x) for x in lines] + (gsv("GP", SATS_GP) + gsv("GL", SATS_GL) if sky else [])
    else:
        rmc = "GNRMC,%s,V,,,,,,,%s,,,N" % (tm, date)
        gga = "GNGGA,%s,,,,,0,00,99.9,,,,,," % tm
        gsa = "GNGSA,A,1,,,,,,,,,,,,,99.9,99.9,99.9"
        out = [checksum(x) for x in (rmc, gga, gsa)] + (gsv("GP", []) + gsv("GL", []) if sky else [])
    return out


def truth_track(xy, total, speed):
    """The drive at 10 Hz, ramping up to speed over the first 5 s:
    (time, s, x, y, heading, speed) until the end of the line."""
    dt = 0.1
    truth = []
    s, t = 0.0, 0.0
    while s < total:
        v = speed * min(1.0, (t + dt) / 5.0)
        s = min(total, s + v * dt)
        t += dt
        x, y, h = along(xy, s)
        truth.append((t, s, x, y, h, v))
    return truth


def main():
    points = read_way(sys.argv[1])
    outdir = sys.argv[2]
    xy, origin = local(points)
    total = sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(xy, xy[1:]))
    rnd = random.Random(20240603)
    truth = truth_track(xy, total, SPEED)
    full, gap = [], []
    for i in range(9, len(truth), 10):
        _, _, x, y, h, v = truth[i]
        second = (i + 1) // 10
        lat, lon = to_deg(x + rnd.gauss(0, 5), y + rnd.gauss(0, 5), origin)
        course = (90 - h) % 360
        full += sentences(second, True, lat, lon, v, course)
        in_gap = GAP_START <= second < GAP_START + GAP_LENGTH
        if second <= GAP_LOG_END:
            gap += sentences(second, not in_gap, lat, lon, v, course)
    with open(outdir + "/sui_wo_road.nmea", "w", newline="\r\n") as f:
        f.write("\n".join(full) + "\n")
    with open(outdir + "/sui_wo_road_gap.nmea", "w", newline="\r\n") as f:
        f.write("\n".join(gap) + "\n")
    # Sensors: the heading change of each 0.1 s in centidegrees, the pulses of it.
    lines = ["NAVISENSOR 1", "# time_ms gyro pulses interval_ms reverse"]
    prev_h, prev_s, carry_p, carry_g = truth[0][4], 0.0, 0.0, 0.0
    for k, (tt, ss, _, _, h, _) in enumerate(truth):
        if tt > GAP_LOG_END + 0.05:
            break
        turn = (h - prev_h + 180) % 360 - 180
        prev_h = h
        carry_g += turn * 100
        g = round(carry_g)
        carry_g -= g
        carry_p += (ss - prev_s) * PULSES_PER_METRE
        prev_s = ss
        p = int(carry_p)
        carry_p -= p
        lines.append("%d %d %d 100 0" % (k * 100, g, p))
    with open(outdir + "/sui_wo_road.sensors", "w") as f:
        f.write("\n".join(lines) + "\n")
    print("length %.0f m, %d fixes" % (total, len(truth) // 10))
    for second in (GAP_START, GAP_START + 15, GAP_START + GAP_LENGTH - 2):
        x, y, _ = along(xy, truth[second * 10 - 1][1])
        print("truth at %d s: %.5f %.5f" % ((second,) + to_deg(x, y, origin)))


if __name__ == "__main__":
    main()
