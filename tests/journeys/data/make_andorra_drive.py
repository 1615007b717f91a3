#!/usr/bin/env python3
"""Writes the Andorra drive of the GPS journeys from the shared trace and extract.

The real GPS trace (traces/andorra_for_map_matching.gpx, 21 points without
times) is driven at 10 m/s, one fix a second along its points, as a receiver's
log; the roads it ran on are the OpenStreetMap ways nearest its points
(traces/andorra.osm.pbf, ways with a highway tag). Both are moved SHIFT degrees
of longitude east into the positioning region, as the journeys' Andorra data set
is (tests/journeys/shifted_data.cmake). It writes:

  andorra_drive.nmea  the receiver's log: $GPRMC, $GPGGA, $GPGSA and every fifth
                      second $GPGSV, 8 satellites
  andorra_ways.txt    the ways driven: a line "way ID NAME", then one
                      "LAT LON" line a point, a blank line after each way

usage: make_andorra_drive.py ../shared/data/traces OUTDIR
"""
import math
import os
import re
import struct
import sys
import zlib

SPEED = 10.0  # m/s
SHIFT = 112  # degrees of longitude
EARTH = 6371008.8
START = 12 * 3600  # seconds of the day of the first fix


# ---- a small reader of the OSM PBF format: dense nodes and ways ----

def varint(buf, i):
    shift = result = 0
    while True:
        b = buf[i]
        i += 1
        result |= (b & 0x7F) << shift
        if b < 0x80:
            return result, i
        shift += 7


def fields(buf):
    """(field number, wire type, value) of a protobuf message; value is an int or bytes."""
    i, n = 0, len(buf)
    while i < n:
        key, i = varint(buf, i)
        num, wire = key >> 3, key & 7
        if wire == 0:
            v, i = varint(buf, i)
        elif wire == 2:
            ln, i = varint(buf, i)
            v = buf[i:i + ln]
            i += ln
        elif wire == 1:
            v = buf[i:i + 8]
            i += 8
        elif wire == 5:
            v = buf[i:i + 4]
            i += 4
        else:
            raise ValueError("wire type %d" % wire)
        yield num, wire, v


def packed(buf):
    out, i = [], 0
    while i < len(buf):
        v, i = varint(buf, i)
        out.append(v)
    return out


def zigzag(v):
    return (v >> 1) ^ -(v & 1)


def delta(values):
    out, acc = [], 0
    for v in values:
        acc += zigzag(v)
        out.append(acc)
    return out


def read_pbf(path):
    nodes, ways = {}, []
    data = open(path, "rb").read()
    pos = 0
    while pos < len(data):
        (hlen,) = struct.unpack(">I", data[pos:pos + 4])
        pos += 4
        kind, size = None, 0
        for num, _, v in fields(data[pos:pos + hlen]):
            if num == 1:
                kind = v.decode()
            elif num == 3:
                size = v
        pos += hlen
        blob = data[pos:pos + size]
        pos += size
        if kind != "OSMData":
            continue
        raw = None
        for num, _, v in fields(blob):
            if num == 1:
                raw = v
            elif num == 3:
                raw = zlib.decompress(v)
        strings, groups, gran, lat_off, lon_off = [], [], 100, 0, 0
        for num, _, v in fields(raw):
            if num == 1:
                strings = [s for n2, _, s in fields(v) if n2 == 1]
            elif num == 2:
                groups.append(v)
            elif num == 17:
                gran = v
            elif num == 19:
                lat_off = v
            elif num == 20:
                lon_off = v
        for g in groups:
            for num, _, v in fields(g):
                if num == 2:  # dense nodes
                    ids = lats = lons = []
                    for n2, _, w in fields(v):
                        if n2 == 1:
                            ids = delta(packed(w))
                        elif n2 == 8:
                            lats = delta(packed(w))
                        elif n2 == 9:
                            lons = delta(packed(w))
                    for k, nid in enumerate(ids):
                        nodes[nid] = (1e-9 * (lat_off + gran * lats[k]), 1e-9 * (lon_off + gran * lons[k]))
                elif num == 3:  # way
                    wid, keys, vals, refs = 0, [], [], []
                    for n2, _, w in fields(v):
                        if n2 == 1:
                            wid = w
                        elif n2 == 2:
                            keys = packed(w)
                        elif n2 == 3:
                            vals = packed(w)
                        elif n2 == 8:
                            refs = delta(packed(w))
                    tags = {strings[k].decode(): strings[t].decode() for k, t in zip(keys, vals)}
                    ways.append((wid, tags, refs))
    return nodes, ways


# ---- geometry ----

def metres(a, b):
    k = math.cos(math.radians(a[0]))
    return math.hypot((b[1] - a[1]) * k, b[0] - a[0]) * math.pi / 180 * EARTH


def to_segment(p, a, b):
    k = math.cos(math.radians(p[0]))
    ax, ay = (a[1] - p[1]) * k, a[0] - p[0]
    bx, by = (b[1] - p[1]) * k, b[0] - p[0]
    dx, dy = bx - ax, by - ay
    ln = dx * dx + dy * dy
    t = max(0.0, min(1.0, -(ax * dx + ay * dy) / ln)) if ln > 0 else 0.0
    return math.hypot(ax + t * dx, ay + t * dy) * math.pi / 180 * EARTH


def to_line(p, line):
    return min(to_segment(p, line[i], line[i + 1]) for i in range(len(line) - 1))


# ---- NMEA ----

def sentence(body):
    s = 0
    for c in body:
        s ^= ord(c)
    return "$%s*%02X\r\n" % (body, s)


def dm(v, digits):
    a = abs(v)
    d = int(a)
    return "%0*d%08.5f" % (digits, d, (a - d) * 60)


SATS = [(2, 62, 30, 42), (5, 45, 110, 40), (12, 30, 200, 38), (13, 71, 300, 44), (15, 25, 45, 35), (18, 12, 160, 30),
        (24, 55, 250, 41), (29, 40, 80, 36)]


def gsv():
    out = ""
    n = (len(SATS) + 3) // 4
    for i in range(n):
        body = "GPGSV,%d,%d,%02d" % (n, i + 1, len(SATS))
        for q in SATS[i * 4:(i + 1) * 4]:
            body += ",%02d,%02d,%03d,%02d" % q
        out += sentence(body)
    return out


def fix(p, second, course):
    t = "%02d%02d%02d.000" % (second // 3600 % 24, second // 60 % 60, second % 60)
    la = dm(p[0], 2) + (",N" if p[0] >= 0 else ",S")
    lo = dm(p[1], 3) + (",E" if p[1] >= 0 else ",W")
    return (sentence("GPRMC,%s,A,%s,%s,%.2f,%.2f,180326,,,A" % (t, la, lo, SPEED / 0.514444, course)) +
            sentence("GPGGA,%s,%s,%s,1,08,0.9,100.0,M,0.0,M,," % (t, la, lo)) +
            sentence("GPGSA,A,3,02,05,12,13,15,18,24,29,,,,,1.6,0.9,1.3") + (gsv() if second % 5 == 0 else ""))


def main():
    src, out = sys.argv[1], sys.argv[2]
    gpx = open(os.path.join(src, "andorra_for_map_matching.gpx")).read()
    trace = []
    for m in re.finditer(r"<trkpt[^>]*>", gpx):
        lat = float(re.search(r'lat="([-0-9.]+)"', m.group(0)).group(1))
        lon = float(re.search(r'lon="([-0-9.]+)"', m.group(0)).group(1))
        trace.append((lat, lon))
    nodes, ways = read_pbf(os.path.join(src, "andorra.osm.pbf"))
    lo_lat = min(p[0] for p in trace) - 0.01
    hi_lat = max(p[0] for p in trace) + 0.01
    lo_lon = min(p[1] for p in trace) - 0.01
    hi_lon = max(p[1] for p in trace) + 0.01
    roads = []
    for wid, tags, refs in ways:
        if "highway" not in tags or any(r not in nodes for r in refs) or len(refs) < 2:
            continue
        line = [nodes[r] for r in refs]
        if any(lo_lat <= q[0] <= hi_lat and lo_lon <= q[1] <= hi_lon for q in line):
            roads.append((wid, tags.get("name", ""), line))
    driven = []
    for p in trace:
        best = min(roads, key=lambda r: to_line(p, r[2]))
        if best not in driven:
            driven.append(best)
    with open(os.path.join(out, "andorra_ways.txt"), "w") as f:
        for wid, name, line in driven:
            f.write("way %d %s\n" % (wid, name))
            for q in line:
                f.write("%.7f %.7f\n" % (q[0], q[1] + SHIFT))
            f.write("\n")
    # The trace driven at SPEED, one fix a second.
    at = [0.0]
    for i in range(1, len(trace)):
        at.append(at[-1] + metres(trace[i - 1], trace[i]))
    log, seg, second, d = [], 1, START, 0.0
    while d <= at[-1]:
        while seg + 1 < len(trace) and at[seg] < d:
            seg += 1
        a, b = trace[seg - 1], trace[seg]
        t = (d - at[seg - 1]) / (at[seg] - at[seg - 1]) if at[seg] > at[seg - 1] else 0.0
        p = (a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]))
        east = (b[1] - a[1]) * math.cos(math.radians(p[0]))
        course = math.degrees(math.atan2(east, b[0] - a[0])) % 360
        log.append(fix((p[0], p[1] + SHIFT), second, course))
        d += SPEED
        second += 1
    with open(os.path.join(out, "andorra_drive.nmea"), "w", newline="") as f:
        f.write("".join(log))
    print("%d fixes; ways driven: %s" % (len(log), ", ".join("%d %s" % (w, n) for w, n, _ in driven)))


if __name__ == "__main__":
    main()
