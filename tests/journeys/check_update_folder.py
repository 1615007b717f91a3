#!/usr/bin/env python3
"""Checks the update folder journey (update_folder.script).

The journal must show the one update folder registered at start-up, and the
map must have named a place the folder's data set holds and the card's does
not (its supermarket, from the folder's POI cells).

usage: check_update_folder.py OUTPUT_FOLDER
"""
import json
import os
import sys

FOLDER_PLACE = "Online Market"


def fail(text):
    print("check_update_folder: " + text, file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 2:
        fail("usage: check_update_folder.py OUTPUT_FOLDER")
    folders, names = [], []
    with open(os.path.join(sys.argv[1], "journal.jsonl"), encoding="utf-8") as f:
        for line in f:
            e = json.loads(line)
            if e.get("kind") == "update_folders":
                folders.append(e)
            elif e.get("kind") == "map_labels":
                names += e.get("names", [])
    if not folders or folders[-1]["status"] != 0 or folders[-1]["count"] != 1:
        fail("the start-up did not register the one update folder: %r" % folders)
    if not any(FOLDER_PLACE in n for n in names):
        fail("the map named no place of the update folder; it named %r" % sorted(set(names)))


if __name__ == "__main__":
    main()
