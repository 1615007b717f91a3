#!/usr/bin/env python3
"""Checks the online map data journeys (online_tiles*.script).

With the online server answering (its log OUTPUT_FOLDER.service-1.log), it
must have drawn raster tiles and sent overlay features, the journal must
show the blocks arriving, and the tap on the overlay label must name one of
the server's features. With a server that never answers (--silent), the
journal must show the requests failing after the time-out and none
answered. Without a server, it must show them refused at once and none
answered.

usage: check_online_map.py OUTPUT_FOLDER
"""
import json
import os
import re
import sys


def fail(text):
    print("check_online_map: " + text, file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 2:
        fail("usage: check_online_map.py OUTPUT_FOLDER")
    out = sys.argv[1].rstrip("/")
    blocks, taps = [], []
    with open(os.path.join(out, "journal.jsonl"), encoding="utf-8") as f:
        for line in f:
            e = json.loads(line)
            if e.get("kind") == "online_blocks":
                blocks.append(e)
            elif e.get("kind") == "overlay_tap":
                taps.append(e)
    statuses = {e["status"] for e in blocks}
    log = out + ".service-1.log"
    if not os.path.exists(log):
        if "refused" not in statuses or statuses != {"refused"}:
            fail("without a server every block request must be refused: %r" % sorted(statuses))
        return
    with open(log, encoding="utf-8", errors="replace") as f:
        lines = f.readlines()
    if any(line.startswith("request 2001 taken, not answered") for line in lines):
        if "failed" not in statuses or "answered" in statuses:
            fail("a silent server must fail the block requests: %r" % sorted(statuses))
        return
    tiles = [l for l in lines if re.match(r"request 2001: blocks: tile [1-4]+$", l.rstrip("\n"))]
    features = [int(m.group(1)) for m in (re.search(r"overlay [1-4]+: (\d+) features", l) for l in lines) if m]
    if len(tiles) < 4:
        fail("the server drew %d tiles, at least 4 are wanted (a view at each zoom)" % len(tiles))
    if sum(features) < 1:
        fail("the server sent no overlay feature")
    if not any(e["status"] == "answered" and e["blocks"] > 0 for e in blocks):
        fail("the journal shows no block arriving")
    if "failed" in statuses or "refused" in statuses:
        fail("a request to a running server failed: %r" % sorted(statuses))
    if not taps or not taps[-1]["name"].startswith("Online"):
        fail("the tap on the overlay label found no feature of the server: %r" % taps)


if __name__ == "__main__":
    main()
