#!/usr/bin/env python3
"""Journey check: the real Andorra trace is matched to the roads it ran along.

Reads a run's journal.jsonl (given, or in the run's output folder given) and the
ways the trace ran along (data/andorra_ways.txt beside this script: the
OpenStreetMap ways nearest the trace's points, by way id, with their points).
From the first "fix" entry that is "matched" on, at least 95 % of the fix entries
must be matched with the matched position within 5 m of one of those ways (a
road beside them, or a position left unmatched, counts against), and there must
be at least 40 of them.
"""
import json
import math
import os
import sys

EARTH = 6371008.8
NEAR_METRES = 5.0
SHARE = 0.95
MIN_FIXES = 40


def read_ways(path):
    ways, cur = [], None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("way "):
                cur = []
                ways.append((line.split()[1], cur))
            elif line:
                lat, lon = line.split()
                cur.append((float(lat), float(lon)))
    return ways


def to_segment(p, a, b):
    k = math.cos(math.radians(p[0]))
    ax, ay = (a[1] - p[1]) * k, a[0] - p[0]
    bx, by = (b[1] - p[1]) * k, b[0] - p[0]
    dx, dy = bx - ax, by - ay
    ln = dx * dx + dy * dy
    t = max(0.0, min(1.0, -(ax * dx + ay * dy) / ln)) if ln > 0 else 0.0
    return math.hypot(ax + t * dx, ay + t * dy) * math.pi / 180 * EARTH


def to_ways(p, ways):
    return min(to_segment(p, line[i], line[i + 1]) for _, line in ways for i in range(len(line) - 1))


def main():
    journal = sys.argv[1]
    if os.path.isdir(journal):
        journal = os.path.join(journal, "journal.jsonl")
    ways = read_ways(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "andorra_ways.txt"))
    fixes = []
    with open(journal) as f:
        for line in f:
            e = json.loads(line)
            if e.get("kind") == "fix":
                fixes.append(e)
    first = next((i for i, e in enumerate(fixes) if e.get("matched") is True), None)
    if first is None:
        print("check_andorra_matched: %d fixes, none matched to a road" % len(fixes))
        return 1
    after = fixes[first:]
    right = [e for e in after
             if e.get("matched") is True and to_ways((e["matched_lat"], e["matched_lon"]), ways) <= NEAR_METRES]
    share = len(right) / len(after)
    print("check_andorra_matched: %d of %d fixes after the first lock on the ways driven (%.1f %%)" %
          (len(right), len(after), 100 * share))
    if len(after) < MIN_FIXES:
        print("check_andorra_matched: only %d fixes after the first lock" % len(after))
        return 1
    if share < SHARE:
        wrong = next(e for e in after if e not in right)
        print("check_andorra_matched: below %d %%; the first wrong fix: %s" % (100 * SHARE, json.dumps(wrong)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
