#!/usr/bin/env python3
"""Checks the 3-D city of the gl_city journey (placeholder while it is built)."""
import sys

from journey_check import read_journal, run_folder

run = run_folder(__doc__)
if run is None:
    sys.exit(2)
for e in read_journal(run):
    if e.get('kind') in ('city_frame', 'map_renderer'):
        print(e)
sys.exit(0)
