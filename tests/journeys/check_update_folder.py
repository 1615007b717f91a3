#!/usr/bin/env python3
"""Checks the update folder journey (update_folder.script).

The journal must show the one update folder registered at start-up, and the
map must have named a place the folder's data set holds and the card's does
not (its supermarket, from the folder's POI cells).

usage: check_update_folder.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import sys

from journey_check import read_journal, run_folder

FOLDER_PLACE = "Online Market"


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    folders = [e for e in events if e["kind"] == "update_folders"]
    names = {n for e in events if e["kind"] == "map_labels" for n in e.get("names", [])}
    if not folders or folders[-1]["status"] != 0 or folders[-1]["count"] != 1:
        print("check_update_folder: the start-up did not register the one update folder: %r" % folders,
              file=sys.stderr)
        return 1
    if not any(FOLDER_PLACE in n for n in names):
        print("check_update_folder: the map named no place of the update folder; it named %r" % sorted(names),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
