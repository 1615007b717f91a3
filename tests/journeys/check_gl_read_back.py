#!/usr/bin/env python3
"""Checks the gl_read_back journey: the GL picture read back in both formats.

The journal's gl_read_back entries must name, in the order of the run, RGBA8
blended by tmq_gl_BlendRGBA8WithRGB565 (the GL configuration's format), then
RGB565 copied by tmq_gl_BlendRGB565WithRGB565, then RGBA8 again, each onto
the 16-bit window (target kind 2) with the blend value 0 and the answer 0.
The host's calls (gl_host entries, op read_back) answer 0 for the formats 2
and 1 and -1 for 3, which leaves RGB565 in force.
GL draws the map at every host call and at the end (the last map_renderer
entry before each names the GL renderer), so the frames are GL pictures.
The frames of one view under the two formats (flat_rgba8 and flat_rgb565,
flat_rgb565 and flat_refused, tilted_rgb565 and tilted_rgba8) show a map,
not a black window (at most BLACK_SHARE of the map area black), and agree
pixel by pixel within the RGB565 steps (8 in red and blue, 4 in green) on
all but SAME_SHARE of the map area.

usage: check_gl_read_back.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import read_journal, read_png, run_folder

MAP_AREA = (0, 60, 800, 420)  # the map below the page's top bar, above its bottom row
STEPS = (8, 4, 8)
SAME_SHARE = 0.005
BLACK_SHARE = 0.01
PAIRS = (('flat_rgba8', 'flat_rgb565'), ('flat_rgb565', 'flat_refused'), ('tilted_rgb565', 'tilted_rgba8'))
EXPECTED = [('rgba8', 'tmq_gl_BlendRGBA8WithRGB565'), ('rgb565', 'tmq_gl_BlendRGB565WithRGB565'),
            ('rgba8', 'tmq_gl_BlendRGBA8WithRGB565')]


def compare(run, first, second):
    """(pixels of the map area, pixels apart by a 565 step or more, exactly equal, black in the first)."""
    _, _, a = read_png(os.path.join(run, first + '.png'))
    _, _, b = read_png(os.path.join(run, second + '.png'))
    left, top, right, bottom = MAP_AREA
    total = apart = equal = black = 0
    for y in range(top, bottom):
        for x in range(left, right):
            p, q = a[y][x], b[y][x]
            total += 1
            if p == q:
                equal += 1
            elif any(abs(p[i] - q[i]) >= STEPS[i] for i in range(3)):
                apart += 1
            if p == (0, 0, 0):
                black += 1
    return total, apart, equal, black


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    ok = True
    reads = [e for e in journal if e.get('kind') == 'gl_read_back']
    order = []
    for e in reads:
        step = (e.get('format'), e.get('blend'))
        if not order or order[-1] != step:
            order.append(step)
    print('check_gl_read_back: read-back formats and blends in turn: %s' % order)
    if order != EXPECTED:
        ok = False
    wrong = [e for e in reads if e.get('result') != 0 or e.get('target_kind') != 2 or e.get('blend_value') != 0]
    if wrong:
        print('check_gl_read_back: read-backs that failed or met another target: %s' % wrong)
        ok = False
    answers = [(e.get('format'), e.get('result'), e.get('in_force')) for e in journal
               if e.get('kind') == 'gl_host' and e.get('op') == 'read_back']
    print('check_gl_read_back: the host set the format (asked, answer, in force): %s' % answers)
    if answers != [(2, 0, 2), (3, -1, 2), (1, 0, 1)]:
        ok = False
    renderers = [e for e in journal if e.get('kind') == 'map_renderer']
    end = journal[-1]['t'] if journal else 0
    moments = [e['t'] for e in journal if e.get('kind') == 'gl_host' and e.get('op') == 'read_back'] + [end]
    drawn_by = [next((r.get('renderer') for r in reversed(renderers) if r['t'] <= t), None) for t in moments]
    print('check_gl_read_back: the map renderer at the host calls and at the end: %s' % drawn_by)
    if any(d != 'gl' for d in drawn_by):
        ok = False
    for first, second in PAIRS:
        total, apart, equal, black = compare(run, first, second)
        print('check_gl_read_back: %s against %s: %d of %d map pixels equal, %d apart by a 565 step, %d black' %
              (first, second, equal, total, apart, black))
        if apart > SAME_SHARE * total or black > BLACK_SHARE * total:
            ok = False
    print('check_gl_read_back: %s' % ('ok' if ok else 'FAILED'))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
