#!/usr/bin/env python3
"""Journey check: positioning matched the receiver's fixes to a road.

Reads a run's journal.jsonl (given, or in the run's output folder given): some of its "fix" entries say "matched" (the
position lies on a road), and every entry with "on_route" is also "matched".
"""
import json
import os
import sys


def main():
    fixes = []
    journal = sys.argv[1]
    if os.path.isdir(journal):
        journal = os.path.join(journal, "journal.jsonl")
    with open(journal) as f:
        for line in f:
            e = json.loads(line)
            if e.get("kind") == "fix":
                fixes.append(e)
    matched = sum(1 for e in fixes if e.get("matched") is True)
    if not fixes or matched == 0:
        print("check_matched: %d fixes, none matched to a road" % len(fixes))
        return 1
    bad = [e for e in fixes if e.get("on_route") and not e.get("matched")]
    if bad:
        print("check_matched: a fix on the route but not on a road: %s" % json.dumps(bad[0]))
        return 1
    print("check_matched: %d of %d fixes matched to a road" % (matched, len(fixes)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
