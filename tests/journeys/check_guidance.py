#!/usr/bin/env python3
"""Checks what the guidance_readouts journey saw while a route was followed.

Given a run's output folder (journal.jsonl and the snaps):
- the journal's guidance events (the turn and distance the status bar's
  readout shows) hold a right turn (class 2) whose distance falls at least
  three times before the turn is reached;
- in each of the snaps far, nearer and nearest the status bar shows a turn
  arrow (white pixels in the arrow's box) and a distance (white pixels in the
  readout's box), and the readout differs from one snap to the next;
- before the drive starts, with the route planned and shown on the map page,
  the status bar names the first turn (a right turn into Wang Pok Street, the
  distance to it from the route's start) and the route's whole length and
  time as the distance and time left (the journal's first guidance event),
  and the snap planned shows the turn arrow and the distance;
- in the snap planned, no straight dark line leaves the start flag's point
  across the map (the way to the destination or to the overview's centre):
  no ray from it runs 80 pixels over near-black pixels before it reaches the
  current road's name plate.

usage: check_guidance.py OUT_DIR
"""
import json
import math
import os
import sys

from journey_check import read_png, run_folder

ARROW = (8, 8, 88, 88)         # left, top, right, bottom (exclusive) of imgTurnIndicator1
DISTANCE = (96, 56, 216, 88)   # lblMileage1
START_FLAG = (0x30, 0xB0, 0x40)
DESTINATION_FLAG = (0xE0, 0x30, 0x30)
LINE_LENGTH = 80               # a dark straight run this long from the start is a line
NAME_PLATE = (230, 374, 570, 414)  # the current road's dark plate (lblCurRoad), not the map


def near(p, colour, tolerance=12):
    return all(abs(p[i] - colour[i]) <= tolerance for i in range(3))


def white_pixels(rows, box):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right) if min(rows[y][x]) >= 0xE0)


def box_pixels(rows, box):
    left, top, right, bottom = box
    return [rows[y][x] for y in range(top, bottom) for x in range(left, right)]


def find_flag(width, height, rows, colour):
    """The foot of a flag (its point on the map): the largest patch of the
    flag's colour that fills a box at least 12 wide and 14 tall (labels may
    cross it, the status bar may hide its top), below its left edge."""
    seen = set()
    best = None
    for y0 in range(96, height):
        for x0 in range(width):
            if (x0, y0) in seen or not near(rows[y0][x0], colour):
                continue
            stack, patch = [(x0, y0)], []
            seen.add((x0, y0))
            while stack:
                x, y = stack.pop()
                patch.append((x, y))
                for xx, yy in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if 0 <= xx < width and 0 <= yy < height and (xx, yy) not in seen and near(rows[yy][xx], colour):
                        seen.add((xx, yy))
                        stack.append((xx, yy))
            xs = [p[0] for p in patch]
            ys = [p[1] for p in patch]
            left, top, w, h = min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
            # A flag is a rectangle: its top rows are full (a disc's are not).
            head = sum(1 for p in patch if p[1] < top + 8)
            if w >= 12 and h >= 14 and head >= 0.9 * w * 8 and (best is None or len(patch) > best[0]):
                # The flag stands 28 high on its point; one cut by the status bar ends where it shows.
                foot = max(ys) + 1 if top <= 96 else top + 28
                best = (len(patch), left + 4, foot)
    return None if best is None else (best[1], best[2])


def black_near(rows, width, height, x, y, reach=2):
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            xx, yy = x + dx, y + dy
            if 0 <= xx < width and 0 <= yy < height and max(rows[yy][xx]) < 48:
                return True
    return False


def longest_dark_ray(width, height, rows, origin):
    """The longest run of near-black points along a ray from near the origin
    (the run starting within 30 pixels of it), over rays half a degree apart:
    (angle, length)."""
    best = (0, 0)
    for step in range(720):
        a = math.radians(step / 2.0)
        dx, dy = math.cos(a), math.sin(a)
        run, longest = 0, 0
        for r in range(4, 420):
            x, y = round(origin[0] + dx * r), round(origin[1] + dy * r)
            if not (0 <= x < width and 96 <= y < height):
                break
            if NAME_PLATE[0] <= x < NAME_PLATE[2] and NAME_PLATE[1] <= y < NAME_PLATE[3]:
                break
            if black_near(rows, width, height, x, y, 1):
                run += 1
                longest = max(longest, run)
            elif run > 0 or r > 30:
                if r - run > 30:
                    break
                run = 0
        if longest > best[1]:
            best = (step // 2, longest)
    return best


FIRST_ROAD = '橫壆街 Wang Pok Street'
FIRST_TURN_M = (550, 620)      # from the route's start to the turn into it


def check_before_drive(out, events):
    """What the status bar shows between the plan and the drive's start."""
    failures = []
    with open(os.path.join(out, 'journal.jsonl'), encoding='utf-8') as f:
        journal = [json.loads(line) for line in f]
    routes = [e for e in journal if e.get('kind') == 'route']
    drive = [e for e in journal if e.get('kind') == 'page_open' and e.get('page') == 'A5']
    if not routes or not drive:
        return ['the journal holds no route or no drive']
    before = [e for e in events if routes[0]['t'] <= e['t'] < drive[0]['t']]
    if not before:
        return ['the status bar showed no turn before the drive started']
    e = before[0]
    if e['turn'] != 2 or e['road'] != FIRST_ROAD or not FIRST_TURN_M[0] <= e['distance_m'] <= FIRST_TURN_M[1]:
        failures.append('before the drive the status bar shows turn %d into %r in %d m: a right turn into %s '
                        'in %d-%d m expected' % (e['turn'], e['road'], e['distance_m'], FIRST_ROAD, *FIRST_TURN_M))
    if e['remaining_m'] != routes[0]['length_m'] or abs(e['remaining_s'] - routes[0]['time_s']) > 1:
        failures.append('before the drive %d m and %d s are left on a route of %d m and %d s' %
                        (e['remaining_m'], e['remaining_s'], routes[0]['length_m'], routes[0]['time_s']))
    return failures


def main():
    out = run_folder(__doc__)
    if out is None:
        return 2
    failures = []

    events = []
    with open(os.path.join(out, 'journal.jsonl'), encoding='utf-8') as f:
        for line in f:
            e = json.loads(line)
            if e.get('kind') == 'guidance':
                events.append(e)
    failures += check_before_drive(out, events)
    right = [e for e in events if e['turn'] == 2 and e['distance_m'] > 0]
    falls = sum(1 for a, b in zip(right, right[1:]) if b['distance_m'] < a['distance_m'])
    if falls < 3:
        failures.append('the journal shows no right turn coming nearer (%d guidance events)' % len(events))

    frames = {}
    for name in ('far', 'nearer', 'nearest', 'planned'):
        path = os.path.join(out, name + '.png')
        if not os.path.exists(path):
            failures.append('no snap ' + name)
            continue
        frames[name] = read_png(path)
    readouts = []
    for name in ('planned', 'far', 'nearer', 'nearest'):
        if name not in frames:
            continue
        _, _, rows = frames[name]
        if white_pixels(rows, ARROW) < 100:
            failures.append(name + ': no turn arrow in the status bar')
        if white_pixels(rows, DISTANCE) < 40:
            failures.append(name + ': no distance in the status bar')
        if name != 'planned':
            readouts.append((name, box_pixels(rows, DISTANCE)))
    for (a, pa), (b, pb) in zip(readouts, readouts[1:]):
        if pa == pb:
            failures.append('the distance shown in %s and %s is the same' % (a, b))

    if 'planned' in frames:
        width, height, rows = frames['planned']
        start = find_flag(width, height, rows, START_FLAG)
        if start is None or find_flag(width, height, rows, DESTINATION_FLAG) is None:
            failures.append('planned: the start and destination flags are not both shown')
        else:
            angle, run = longest_dark_ray(width, height, rows, start)
            if run >= LINE_LENGTH:
                failures.append('planned: a straight dark line of %d pixels leaves the start %s at %d degrees' %
                                (run, start, angle))

    for f in failures:
        print('check_guidance: ' + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
