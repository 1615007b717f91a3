#!/usr/bin/env python3
"""Checks an online category search of the journeys (online_category.script,
online_absent.script).

With the online server beside the run (its log OUTPUT_FOLDER.service-1.log),
the server must have answered the search with car parks of its own data set
and the journal's `online_list` entry must show list 2 holding exactly the
names the server sent, as many as it said it had. With a server that takes
the request and never answers (--silent), the journal must show the search
failed after the time-out, with a count below 0. Without a server, the
journal must show the search failed: refused at once, and a count below 0.

usage: check_online.py OUTPUT_FOLDER
"""
import json
import os
import re
import sys


def fail(text):
    print("check_online: " + text, file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 2:
        fail("usage: check_online.py OUTPUT_FOLDER")
    out = sys.argv[1].rstrip("/")
    lists = []
    with open(os.path.join(out, "journal.jsonl"), encoding="utf-8") as f:
        for line in f:
            e = json.loads(line)
            if e.get("kind") == "online_list":
                lists.append(e)
    if not lists:
        fail("the journal has no online_list entry: the search did not ask the online service")
    last = lists[-1]
    log = out + ".service-1.log"
    if not os.path.exists(log):
        if last["status"] != "refused" or last["count"] >= 0 or last["names"]:
            fail("without a server the search must fail: %r" % last)
        return
    answers = []
    with open(log, encoding="utf-8", errors="replace") as f:
        lines = f.readlines()
    if any(line.startswith("request 2004 taken, not answered") for line in lines):
        if last["status"] != "failed" or last["count"] >= 0 or last["names"]:
            fail("a silent server must fail the search: %r" % last)
        return
    for line in lines:
        m = re.match(r"request 2004: search \d+ .*: total (\d+), sent (\d+)(.*)$", line.rstrip("\n"))
        if m:
            answers.append((int(m.group(1)), int(m.group(2)), m.group(3)))
    if not answers:
        fail("the server answered no search")
    total, sent, names = answers[-1]
    if total < 1:
        fail("the server found nothing to send")
    if last["status"] != "delivered" or last["count"] != total or len(last["names"]) != sent:
        fail("list 2 does not hold the server's answer (total %d, sent %d): %r" % (total, sent, last))
    # The server logs the names' ASCII part; each result of list 2 ends with it.
    sent_names = [n.strip() for n in names.split("|") if n.strip()]
    for got, logged in zip(last["names"], sent_names):
        tail = logged.replace("?", "").strip()
        if not got.endswith(tail):
            fail("list 2 holds %r where the server sent %r" % (got, logged))
    if not all("Online Parking" in n for n in last["names"]):
        fail("list 2 holds results that are not the server's car parks: %r" % last["names"])


main()
