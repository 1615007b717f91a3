#!/usr/bin/env python3
"""Checks the lane screenshot run of the lane_run journey.

Given the output folder of the run's second script (its journal): the saved
route is planned (to Tai Chung Kiu Road) and driven on the simulated-drive
page A5; its prompts are collected, not spoken (no WAV); the junction view
comes up and the page closes after it (the drive stopped once photographed).
The first script's folder (the route kept) passes without checks.

usage: check_lane_run.py OUT_DIR
"""
import json
import os
import sys

from journey_check import run_folder


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = [json.loads(line) for line in open(os.path.join(run, 'journal.jsonl'), encoding='utf-8') if line.strip()]
    if not any(e['kind'] == 'touch' and e.get('control') == 'btnAccept' for e in events) or \
            any(e['kind'] == 'touch' and e.get('control') == 'btnCollection' for e in events):
        return 0
    failures = []
    kinds = [(i, e) for i, e in enumerate(events)]
    plans = [i for i, e in kinds if e['kind'] == 'plan_request' and e['result'] == 0 and
             'Tai Chung Kiu' in e.get('dest_name', '')]
    opened = [i for i, e in kinds if e['kind'] == 'page_open' and e['page'] == 'A5']
    views = [i for i, e in kinds if e['kind'] == 'junction_view' and e['shown']]
    closed = [i for i, e in kinds if e['kind'] == 'page_close' and e['page'] == 'A5']
    prompts = [e for e in events if e['kind'] == 'prompt']
    if not plans:
        failures.append('the saved route was not planned')
    elif not opened or opened[0] < plans[0]:
        failures.append('the simulated drive did not open after the plan')
    elif not views or views[0] < opened[0]:
        failures.append('no junction view came up on the drive')
    elif not closed or closed[0] < views[0]:
        failures.append('the drive was not stopped after the junction view')
    if not prompts:
        failures.append('no prompt was collected on the drive')
    spoken = [p for p in prompts if p.get('wav')]
    if spoken:
        failures.append('prompts spoken during the run: %s' % spoken[:2])
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
