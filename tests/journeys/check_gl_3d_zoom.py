#!/usr/bin/env python3
"""Checks the 3-D view zoomed out level by level (the gl_3d_zoom journey).

Run 1 (software renderer) and run 2 (GL) tap the 3-D button, zoom in to the
first scale level of the 3-D scale table and then out one level at a time,
snapping each level (level0 ... level5). The 3-D heading-up view is tilted at
its four finest levels only, each with its own camera pitch and sky band (the
map starts D_ROWS[level] rows down the screen, the sky band above it); from
level 4 on the same view is drawn flat at the 3-D table's coarser scales.

Run 2's journal must show the GL frame driver drawing every level: the 3-D
view at levels 0 to 3 and the flat one at levels 4 and 5 (the last
map_renderer entry before each next zoom tap, and the last of all). Once GL
has drawn the tilted view, the software renderer stands in only while the
meshes of a new level's cells are built (journey_check.drawn_by_gl_building).
Both runs: the tilted frames leave the rows above the map's top to the sky
(at least SKY_SHARE of each row between the top buttons is the sky colour)
and draw the map below it; the flat frames draw the map right up to the top
(at most FLAT_SKY_SHARE of a top row in the sky band's colour).
Every frame shows roads (at least ROAD_PIXELS of the road colours in its map
area). The tilted GL frames show the buildings standing (BUILDING_PIXELS of
the building colours), the flat ones none of them, and a flat GL frame shows
about as many road pixels as the software frame of the same view
(ROAD_RATIO).
Run 1's journal has nothing to compare yet.

usage: check_gl_3d_zoom.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import drawn_by_gl_building, read_journal, read_png, run_folder

LEVELS = 6
TILTED = 4  # levels 0-3 are tilted
D_ROWS = (90, 80, 70, 50)  # the 3-D offset of each tilted level: the map's top row
TOP = 45  # rows above this hold the clock and the top buttons
SKY_COLUMNS = (250, 650)  # between the top buttons
SKY_TOLERANCE = 4
SKY_SHARE = 0.6  # the POI symbols near the horizon stand over the sky
FLAT_SKY_SHARE = 0.2  # a flat frame's top rows are map, not sky band
DRAWN_BELOW = 500  # pixels off the sky colour in the 80 rows under the map's top
AREA = (90, 70, 700, 370)  # the map between the side buttons, above the ruler
# Road colours of the day style: minor (white), secondary, main and trunk roads.
ROAD_COLOURS = ((255, 255, 255), (255, 211, 115), (0xef, 0x75, 0x84), (0xf7, 0xa2, 0x73))
ROAD_TOLERANCE = 8
ROAD_PIXELS = 1000
ROAD_RATIO = (0.4, 2.5)
BUILDING_COLOURS = ((231, 231, 231), (206, 207, 206), (181, 178, 181))
BUILDING_PIXELS = 8000
FLAT_BUILDINGS = 800


def near(p, k, t):
    return all(abs(a - b) <= t for a, b in zip(p, k))


def count(rows, area, colours, tolerance):
    left, top, right, bottom = area
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if any(near(rows[y][x][:3], k, tolerance) for k in colours))


def sky_colour(rows):
    """The sky band's colour: that of the screen's top rows, above the clock's
    digits, in a tilted frame."""
    return rows[2][400][:3]


def sky_rows(rows, first, last, sky):
    """The share of sky pixels in each row from first to last (excluded)."""
    left, right = SKY_COLUMNS
    shares = []
    for y in range(first, last):
        n = sum(1 for x in range(left, right) if near(rows[y][x][:3], sky, SKY_TOLERANCE))
        shares.append(n / (right - left))
    return shares


def frame(out, run, level):
    _, _, rows = read_png(os.path.join(out, run, 'level%d.png' % level))
    return rows


def check_frame(rows, run, level, sky):
    ok = True
    roads = count(rows, AREA, ROAD_COLOURS, ROAD_TOLERANCE)
    if level < TILTED:
        d = D_ROWS[level]
        shares = sky_rows(rows, TOP, d, sky)
        left, right = SKY_COLUMNS
        drawn = sum(1 for y in range(d, d + 80) for x in range(left, right)
                    if not near(rows[y][x][:3], sky, SKY_TOLERANCE))
        above = min(shares) if shares else 1.0
        print('check_gl_3d_zoom: run %s level %d tilted: sky rows %d-%d at least %.2f sky, %d pixels drawn '
              'under them, %d road pixels' % (run, level, TOP, d - 1, above, drawn, roads))
        ok = above >= SKY_SHARE and drawn >= DRAWN_BELOW
    else:
        shares = sky_rows(rows, TOP, TOP + 20, sky)
        print('check_gl_3d_zoom: run %s level %d flat: top rows at most %.2f sky, %d road pixels' %
              (run, level, max(shares), roads))
        ok = max(shares) < FLAT_SKY_SHARE
    return ok and roads >= ROAD_PIXELS, roads


def renderers(events):
    """The renderer and view in force when each level was left (the next zoom
    tap), and at the end."""
    seen, now = [], None
    zooms = 0
    for e in events:
        if e.get('kind') == 'touch' and e.get('phase') == 'release' and e.get('control') == 'btnZoomOut':
            seen.append(now)
            zooms += 1
        elif e.get('kind') == 'map_renderer':
            now = (e.get('renderer'), e.get('view'))
    seen.append(now)
    return seen


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    if os.path.basename(run) != '2':
        return 0
    out = os.path.dirname(run)
    ok = True
    drawn = renderers(read_journal(run))
    want = [('gl', '3d')] * TILTED + [('gl', 'flat')] * (LEVELS - TILTED)
    print('check_gl_3d_zoom: the levels were drawn by %s' % drawn)
    if drawn != want:
        print('check_gl_3d_zoom: wanted %s' % want)
        ok = False
    if not drawn_by_gl_building(read_journal(run), '3d', 'check_gl_3d_zoom'):
        ok = False
    for level in range(LEVELS):
        counts = []
        for r in ('1', '2'):
            rows = frame(out, r, level)
            good, roads = check_frame(rows, r, level, sky_colour(frame(out, r, 0)))
            ok = good and ok
            counts.append(roads)
            if r == '2':
                buildings = count(rows, (90, 100, 700, 400), BUILDING_COLOURS, 2)
                print('check_gl_3d_zoom: GL level %d: %d building pixels' % (level, buildings))
                ok = ok and (buildings >= BUILDING_PIXELS if level < TILTED else buildings < FLAT_BUILDINGS)
        if level >= TILTED:
            ratio = counts[1] / max(counts[0], 1)
            print('check_gl_3d_zoom: flat level %d: GL over software road pixels %.2f' % (level, ratio))
            ok = ok and ROAD_RATIO[0] <= ratio <= ROAD_RATIO[1]
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
