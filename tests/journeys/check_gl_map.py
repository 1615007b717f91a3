#!/usr/bin/env python3
"""Compares the GL frame of the map page with the software frame of the same view.

The gl_map journey runs gl_map_soft.script (run 1, software renderer) and then
gl_map.script (run 2, GL). After run 2 this reads the snaps a1 (flat) of both
runs and asks that every road pixel of the software frame's map area has a
pixel of the same road colour in the GL frame within SHIFT pixels, and the
other way round: the same roads at the same pixels. The map area leaves out the
page's buttons and bars. The GL run draws its flat map through the GL window
frame into the map window, where the software POI symbols are drawn over it,
but not the software frame's names and shields (GL draws its own labels): the
roads under the software frame's names are GL road pixels without a software
partner, so that way allows MISSING_SHARE_GL of them; the software frame's
road pixels under GL's names (their text and its halo) are left out.
The POIs' class symbols are drawn over the flat GL frame as over the software
frame: its map area holds at least SYMBOL_SHARE of the software frame's symbol
pixels (the fill colours of the commonest symbols).
The GL labels stand on it too, whole and on every frame: the flat GL frame's
map area holds at least NAME_PIXELS pixels of the names' text colour, and at
least NAME_SHARE of the software frame's: the road names as well as the POI
names, from the first flat frame on (the label records name no road at this
scale; the roads' own names do).
The road numbers stand on it on their plates as on the software frame's: the
map area below the top bar holds at least SHIELD_SHARE of the software frame's
plate pixels (the style has no shield pictures: both draw the plain plate).
Run 2's journal must show that GL drew the flat map before the 3-D button was
tapped (its last map_renderer entry by then: renderer gl, view flat, frame
window) and the tilted map at the end (renderer gl, view 3d, frame window: the
GL frame driver drew it with the software view's camera and it was read back
into the map window). In a GL render mode the tilted view looks through the
middle of its map area rather than the screen's middle row, so the tilted
frames of the two runs are not the same picture: the tilted GL frame must show the
roads (at least ROAD_PIXELS_3D road pixels in its map area) and the buildings
standing: the building colours (neutral greys, blended over the ground) cover
at least BUILDING_PIXELS of its map area, ten times what the software frame
(flat building areas) has there. Last, both runs snap the flat map at a coarse
scale (coarse), past the largest scale GL draws, where the software frame
draws the view: the GL run's last map_renderer entry names the software
renderer, its map area must not be dark (at most DARK_SHARE of its pixels near
black), must show a drawn map (at least DRAWN_PIXELS off its ground colour)
and must be the software run's coarse frame (at most SAME_SHARE of its pixels
apart), not the GL picture of the finer view before it.
Between the tilted view and the flat one, the GL run plays a 3-D UI
animation through the GL facade (gl_animation: the screen's picture on a box
turned by 45 degrees over 24 frames, each read back onto the screen): its
journal entry must give the answer 0 with all 24 frames shown, played at 25
frames a second (at least 23 frame times of 40 ms); its last frame
(turned) shows the box turned away, so that the screen's right strip beyond
it is the cleared black background (at least BOX_DARK_SHARE of it near black)
while the box's middle carries the map's picture (at most BOX_DARK_SHARE_MID
near black), and the page drawn again afterwards (after_animation) covers that
black strip (at most AFTER_DARK_SHARE of it near black) and is the tilted
frame before it again (at most SAME_SHARE of the screen's pixels apart).
Run 1's journal has nothing to compare yet.

usage: check_gl_map.py JOURNAL
"""
import json
import os
import sys
from collections import Counter

from journey_check import read_png, run_folder

SHIFT = 2
AREA = (90, 70, 700, 400)  # left, top, right, bottom: the map between the buttons
AREA_3D = (90, 100, 700, 400)  # the tilted map below its horizon
AREA_COARSE = (90, 70, 700, 370)  # the map above the scale ruler and the place name
# Fill colours of the roads of the day style at this scale: trunk, main and
# secondary roads. A pixel within TOLERANCE of one (per channel) is of that
# road; the GL's filtered textures land a few steps off the software pens. The
# minor roads are left out: at 1:20000 the GL draws them white where the
# software frame draws them in its lighter line colour.
ROAD_COLOURS = ((0xef, 0x75, 0x84), (0xff, 0xd3, 0x73), (0xf7, 0xa2, 0x73))
TOLERANCE = 12
MISSING_SHARE = 0.02  # at most this share of road pixels may lack a partner (label edges)
MISSING_SHARE_GL = 0.12  # GL's road pixels under the software frame's names and shields
BUILDING_PIXELS = 5000
ROAD_PIXELS_3D = 1000
DARK = 40  # a pixel whose channels are all below this is near black
DARK_SHARE = 0.01
DRAWN_PIXELS = 500
SAME_SHARE = 0.01
# Fill colours of the commonest POI symbols at this scale: brown, purple,
# slate and blue squares.
SYMBOL_COLOURS = ((0x8c, 0x6d, 0x39), (0xb5, 0x5d, 0xce), (0x6b, 0x69, 0x9c), (0x29, 0x7d, 0xde))
SYMBOL_TOLERANCE = 8
SYMBOL_SHARE = 0.6
NAME_COLOUR = (0x31, 0x30, 0x31)  # the text of the POI and place names
NAME_PIXELS = 300
NAME_SHARE = 0.3  # POI names alone gave 0.14; with the road names 0.43
AREA_NAMES = (90, 70, 700, 370)  # the map above the place-name box
PLATE_COLOUR = (0x1e, 0x6e, 0x2f)  # the plain road-number plate
AREA_SHIELDS = (250, 40, 650, 400)  # the map between the top bar's buttons
SHIELD_SHARE = 0.4  # none before the GL frame drew its plates; 0.63 with them
ANIMATION_FRAMES = 24
FRAME_MS = 40  # 25 frames a second
STRIP_RIGHT = (680, 0, 800, 480)  # beyond the turned box's right edge
BOX_MIDDLE = (200, 180, 400, 300)
BOX_DARK_SHARE = 0.9
BOX_DARK_SHARE_MID = 0.2
AFTER_DARK_SHARE = 0.1


def road(pixel):
    """The index of the road colour the pixel is of, or None."""
    for i, k in enumerate(ROAD_COLOURS):
        if all(abs(p - q) <= TOLERANCE for p, q in zip(pixel, k)):
            return i
    return None


def under_names(rows):
    """The pixels a frame's names cover: their text colour and the halo a pixel
    around it. A road of the other frame there has no partner to find."""
    h, w = len(rows), len(rows[0])
    out = [[False] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if all(abs(p - q) <= TOLERANCE for p, q in zip(rows[y][x], NAME_COLOUR)):
                for yy in range(max(y - 1, 0), min(y + 2, h)):
                    for xx in range(max(x - 1, 0), min(x + 2, w)):
                        out[yy][xx] = True
    return out


def near(roads, x, y, kind):
    for dy in range(-SHIFT, SHIFT + 1):
        for dx in range(-SHIFT, SHIFT + 1):
            yy, xx = y + dy, x + dx
            if 0 <= yy < len(roads) and 0 <= xx < len(roads[0]) and roads[yy][xx] == kind:
                return True
    return False


def unmatched(a, b, area, hidden=None):
    left, top, right, bottom = area
    total = missing = 0
    for y in range(top, bottom):
        for x in range(left, right):
            kind = a[y][x]
            if kind is None or (hidden is not None and hidden[y][x]):
                continue
            total += 1
            if not near(b, x, y, kind):
                missing += 1
    return total, missing


def renderers(journal):
    """The last map_renderer entry before the 3-D button's tap, before the
    compass button's tap (back to the flat view), and the last of all."""
    flat = tilted = last = None
    taps = set()
    with open(journal, encoding='utf-8') as f:
        for line in f:
            e = json.loads(line)
            if e.get('kind') == 'touch':
                taps.add(e.get('control'))
            if e.get('kind') == 'map_renderer':
                last = (e.get('renderer'), e.get('view'), e.get('frame'))
                if 'btn3DView' not in taps:
                    flat = last
                if 'btnCompass' not in taps:
                    tilted = last
    return flat, tilted, last


def coarse(out, snap, area):
    """The GL run's coarse frame is a drawn map, not a dark one."""
    p = os.path.join(out, '2', snap + '.png')
    if not os.path.isfile(p):
        print('check_gl_map: no frame ' + p)
        return False
    gl = read_png(p)[2]
    soft = os.path.join(out, '1', snap + '.png')
    if not os.path.isfile(soft):
        print('check_gl_map: no frame ' + soft)
        return False
    sw = read_png(soft)[2]
    left, top, right, bottom = area
    pixels = [(x, y) for y in range(top, bottom) for x in range(left, right)]
    ground = Counter(tuple(gl[y][x][:3]) for x, y in pixels).most_common(1)[0][0]
    drawn = sum(1 for x, y in pixels if any(abs(p - q) > TOLERANCE for p, q in zip(gl[y][x][:3], ground)))
    dark = sum(1 for x, y in pixels if all(c < DARK for c in gl[y][x][:3]))
    apart = sum(1 for x, y in pixels if any(abs(p - q) > TOLERANCE for p, q in zip(gl[y][x][:3], sw[y][x][:3])))
    print('check_gl_map: %s: %d pixels, %d near black, %d off the ground colour, %d apart from the software frame' %
          (snap, len(pixels), dark, drawn, apart))
    return dark <= DARK_SHARE * len(pixels) and drawn >= DRAWN_PIXELS and apart <= SAME_SHARE * len(pixels)


def tilted_roads(out, snap, area):
    """The tilted GL frame shows roads."""
    _, _, g = read_png(os.path.join(out, '2', snap + '.png'))
    left, top, right, bottom = area
    n = sum(1 for y in range(top, bottom) for x in range(left, right) if road(g[y][x]) is not None)
    print('check_gl_map: %s: %d road pixels in the GL frame' % (snap, n))
    return n >= ROAD_PIXELS_3D


def compare(out, snap, area, shares=(MISSING_SHARE, MISSING_SHARE), tilted=False):
    soft, gl = os.path.join(out, '1', snap + '.png'), os.path.join(out, '2', snap + '.png')
    for p in (soft, gl):
        if not os.path.isfile(p):
            print('check_gl_map: no frame ' + p)
            return False
    _, _, s = read_png(soft)
    _, _, g = read_png(gl)
    # Tilted, GL's buildings hide the roads behind them; flat, GL's names.
    hidden = [[building(p) for p in row] for row in g] if tilted else under_names(g)
    s = [[road(p) for p in row] for row in s]
    g = [[road(p) for p in row] for row in g]
    if len(s) != len(g) or len(s[0]) != len(g[0]):
        print('check_gl_map: the frames %s differ in size' % snap)
        return False
    ok = True
    for name, a, b, share, mask in (('software', s, g, shares[0], hidden), ('GL', g, s, shares[1], None)):
        total, missing = unmatched(a, b, area, mask)
        print('check_gl_map: %s: %d road pixels of the %s frame, %d without a partner within %d px' %
              (snap, total, name, missing, SHIFT))
        if total < 500 or missing > share * total:
            ok = False
    return ok


def symbols(out, snap, area):
    """The flat GL frame shows the POI symbols the software frame shows."""
    left, top, right, bottom = area
    counts = []
    for run in ('1', '2'):
        _, _, rows = read_png(os.path.join(out, run, snap + '.png'))
        counts.append(sum(1 for y in range(top, bottom) for x in range(left, right)
                          if any(all(abs(p - q) <= SYMBOL_TOLERANCE for p, q in zip(rows[y][x][:3], k))
                                 for k in SYMBOL_COLOURS)))
    print('check_gl_map: %s: %d symbol pixels in the software frame, %d in the GL frame' % (snap, counts[0], counts[1]))
    return counts[0] >= 1000 and counts[1] >= SYMBOL_SHARE * counts[0]


def colour_pixels(out, snap, area, colour, tolerance):
    """The pixels of a colour in the area of the software (run 1) and GL (run 2) frames."""
    left, top, right, bottom = area
    counts = []
    for run in ('1', '2'):
        _, _, rows = read_png(os.path.join(out, run, snap + '.png'))
        counts.append(sum(1 for y in range(top, bottom) for x in range(left, right)
                          if all(abs(p - q) <= tolerance for p, q in zip(rows[y][x][:3], colour))))
    return counts


def names(out, snap, area):
    """The flat GL frame shows the GL labels' names, road names among them."""
    counts = colour_pixels(out, snap, area, NAME_COLOUR, SYMBOL_TOLERANCE)
    print('check_gl_map: %s: %d name pixels in the software frame, %d in the GL frame' % (snap, counts[0], counts[1]))
    return counts[1] >= NAME_PIXELS and counts[1] >= NAME_SHARE * counts[0]


def shields(out, snap, area):
    """The flat GL frame shows the road-number plates the software frame shows."""
    counts = colour_pixels(out, snap, area, PLATE_COLOUR, TOLERANCE)
    print('check_gl_map: %s: %d plate pixels in the software frame, %d in the GL frame' % (snap, counts[0], counts[1]))
    return counts[0] >= 200 and counts[1] >= SHIELD_SHARE * counts[0]


def building(pixel):
    """Whether the pixel is of the grey building prisms."""
    return max(pixel) - min(pixel) <= 8 and 150 <= pixel[0] <= 225


def buildings(out, snap, area):
    left, top, right, bottom = area
    counts = []
    for run in ('1', '2'):
        _, _, rows = read_png(os.path.join(out, run, snap + '.png'))
        counts.append(sum(1 for y in range(top, bottom) for x in range(left, right) if building(rows[y][x])))
    print('check_gl_map: %s: %d building pixels in the software frame, %d in the GL frame' %
          (snap, counts[0], counts[1]))
    return counts[1] >= BUILDING_PIXELS and counts[1] >= 10 * counts[0]


def dark_share(path, area):
    left, top, right, bottom = area
    _, _, rows = read_png(path)
    pixels = [rows[y][x] for y in range(top, min(bottom, len(rows))) for x in range(left, min(right, len(rows[0])))]
    return sum(1 for p in pixels if max(p[:3]) < DARK) / max(1, len(pixels))


def animation(run):
    """The 3-D UI animation played, its last frame the turned box, the page back after it."""
    entries = []
    with open(os.path.join(run, 'journal.jsonl'), encoding='utf-8') as f:
        for line in f:
            e = json.loads(line)
            if e.get('kind') == 'ui_animation':
                entries.append(e)
    if len(entries) != 1:
        print('check_gl_map: %d ui_animation entries, not one' % len(entries))
        return False
    e = entries[0]
    strip = dark_share(os.path.join(run, 'turned.png'), STRIP_RIGHT)
    middle = dark_share(os.path.join(run, 'turned.png'), BOX_MIDDLE)
    after = dark_share(os.path.join(run, 'after_animation.png'), STRIP_RIGHT)
    _, _, was = read_png(os.path.join(run, 'three_d.png'))
    _, _, now = read_png(os.path.join(run, 'after_animation.png'))
    apart = sum(1 for a, b in zip(was, now) for p, q in zip(a, b) if p[:3] != q[:3])
    print('check_gl_map: the 3-D UI animation answered %s, %s of %s frames shown in %s ms; near black: %.2f of '
          'the right strip and %.2f of the box middle of its last frame, %.2f of the strip after it; '
          '%d pixels apart from the tilted frame before it' %
          (e.get('result'), e.get('shown'), e.get('frames'), e.get('ms'), strip, middle, after, apart))
    return e.get('result') == 0 and e.get('shown') == ANIMATION_FRAMES and \
        e.get('ms', 0) >= (ANIMATION_FRAMES - 1) * FRAME_MS and strip >= BOX_DARK_SHARE and \
        middle <= BOX_DARK_SHARE_MID and after <= AFTER_DARK_SHARE and apart <= SAME_SHARE * len(now) * len(now[0])


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    out = os.path.dirname(run)
    if os.path.basename(run) != '2':
        return 0
    flat, tilted, last = renderers(os.path.join(run, 'journal.jsonl'))
    print('check_gl_map: the flat map was last drawn by %s, the tilted one by %s, the coarse one by %s' %
          (flat, tilted, last))
    ok = flat == ('gl', 'flat', 'window') and tilted == ('gl', '3d', 'window') and last is not None and \
        last[:2] == ('software', 'flat')
    ok = coarse(out, 'coarse', AREA_COARSE) and ok
    ok = compare(out, 'a1', AREA, (MISSING_SHARE, MISSING_SHARE_GL)) and ok
    ok = symbols(out, 'a1', AREA) and ok
    ok = names(out, 'a1', AREA_NAMES) and ok
    ok = shields(out, 'a1', AREA_SHIELDS) and ok
    ok = tilted_roads(out, 'three_d', AREA_3D) and ok
    ok = ok and buildings(out, 'three_d', AREA_3D)
    ok = animation(run) and ok
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
