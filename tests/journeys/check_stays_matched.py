#!/usr/bin/env python3
"""Journey check: a receiver log's fixes stay matched to the road once locked.

Reads a run's journal.jsonl (given, or in the run's output folder given): from
the first "fix" entry that is "matched" on, at least 90 % of the fix entries
are matched, and there are at least 20 of them.
"""
import json
import os
import sys


def main():
    journal = sys.argv[1]
    if os.path.isdir(journal):
        journal = os.path.join(journal, "journal.jsonl")
    fixes = []
    with open(journal) as f:
        for line in f:
            e = json.loads(line)
            if e.get("kind") == "fix":
                fixes.append(bool(e.get("matched")))
    if True not in fixes:
        print("check_stays_matched: %d fixes, none matched to a road" % len(fixes))
        return 1
    after = fixes[fixes.index(True):]
    share = sum(after) / len(after)
    print("check_stays_matched: %d of %d fixes after the first lock matched (%.1f %%)" %
          (sum(after), len(after), 100 * share))
    return 0 if len(after) >= 20 and share >= 0.9 else 1


if __name__ == "__main__":
    sys.exit(main())
