#!/usr/bin/env python3
"""Checks the software frame standing in for the tilted GL map (the gl_stand_in journey).

The script tilts the map through GL and, at the 3-D button's level and at the
coarsest tilted level from buffer objects, and there from raster tiles, holds
GL's frames back (gl_stand_in on: the software frame stands in for GL's
picture, as while GL builds a view's meshes) and lets them through again
(off). The journal: while held, the map_renderer entries name the software
renderer drawing the tilted view and never GL; once let through, GL's window
frame draws the tilted view again.

The pictures of each view, the stand-in (stand_in, stand_in_coarse,
stand_in_tiles) and GL's (gl, gl_coarse, gl_tiles), show the same roads at
the same pixels within SHIFT px, both ways, compared as check_gl_map.py
compares its tilted frames. The roads behind GL's buildings are left out of
the stand-in's side, which allows MISSING_SHARE_STAND_IN (the software frame
draws footpaths in road colours); the stand-in's names and symbols cover some
of GL's road pixels (GL's picture leaves out the symbols that would cover its
names), so GL's side allows MISSING_SHARE_TILTED_GL, or
MISSING_SHARE_TILES_GL for the raster tiles, the software drawing of the tiles
at their zoom level, shown enlarged towards the horizon. A picture moved by 2
rows already breaks one of them, the 35 rows between the middle of the view
area and the screen's middle all. GL's picture shows its buildings (at least
BUILDING_PIXELS, ten times the stand-in's grey pixels), so each picture is the
renderer's the journal names.

usage: check_gl_stand_in.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from check_gl_map import AREA_3D, BUILDING_PIXELS, SHIFT, building, road, unmatched
from journey_check import read_journal, read_png, run_folder

# The software frame draws footpaths in road colours where GL draws them in
# its own, faint translucent lines: of the stand-in's road pixels this share
# may lack a GL partner (0.23 now; within 0.2 while GL drew each footpath
# several times over, dark enough to pass for a road).
MISSING_SHARE_STAND_IN = 0.26
# GL's picture leaves out the symbols that would cover its road names, which
# the stand-in draws over its roads: 0.15 and 0.13 now (240 of gl's 282
# pixels lie by a symbol of the stand-in), within 0.12 before.
MISSING_SHARE_TILTED_GL = 0.18
MISSING_SHARE_TILES_GL = 0.2  # 0.15 now
PAIRS = (('stand_in', 'gl', MISSING_SHARE_TILTED_GL), ('stand_in_coarse', 'gl_coarse', MISSING_SHARE_TILTED_GL),
         ('stand_in_tiles', 'gl_tiles', MISSING_SHARE_TILES_GL))
WHO = 'check_gl_stand_in'


def spells(events):
    """The map_renderer entries after each gl_stand_in entry: (held, entries)."""
    out = []
    for e in events:
        if e.get('kind') == 'gl_stand_in':
            out.append((e.get('held'), []))
        elif e.get('kind') == 'map_renderer' and out:
            out[-1][1].append((e.get('renderer'), e.get('view'), e.get('frame')))
    return out


def same_roads(run, stand_in, gl, share_gl):
    """The roads of the stand-in and of GL's picture at the same pixels, both ways."""
    _, _, s = read_png(os.path.join(run, stand_in + '.png'))
    _, _, g = read_png(os.path.join(run, gl + '.png'))
    left, top, right, bottom = AREA_3D
    counts = [sum(1 for y in range(top, bottom) for x in range(left, right) if building(rows[y][x]))
              for rows in (s, g)]
    print('%s: %s: %d building pixels, %s: %d' % (WHO, stand_in, counts[0], gl, counts[1]))
    ok = counts[1] >= BUILDING_PIXELS and counts[1] >= 10 * counts[0]
    hidden = [[building(p) for p in row] for row in g]
    s = [[road(p) for p in row] for row in s]
    g = [[road(p) for p in row] for row in g]
    for name, a, b, share, mask in ((stand_in, s, g, MISSING_SHARE_STAND_IN, hidden), (gl, g, s, share_gl, None)):
        total, missing = unmatched(a, b, AREA_3D, mask)
        print('%s: %d road pixels of %s, %d without a partner within %d px' % (WHO, total, name, missing, SHIFT))
        ok = ok and total >= 500 and missing <= share * total
    return ok


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    found = spells(read_journal(run))
    for held, entries in found:
        print('%s: %s: %s' % (WHO, 'held' if held else 'let through', entries))
    ok = [held for held, _ in found] == [True, False] * len(PAIRS)
    for held, entries in found:
        if held:
            ok = ok and ('software', '3d', 'composed') in entries and all(r != 'gl' for r, _, _ in entries)
        else:
            ok = ok and ('gl', '3d', 'window') in entries
    for stand_in, gl, share_gl in PAIRS:
        ok = same_roads(run, stand_in, gl, share_gl) and ok
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
