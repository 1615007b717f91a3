#!/usr/bin/env python3
"""Compares the online overlay drawn through GL with the software frame's.

The online_overlay journey runs online_overlay_soft.script (run 1, software
renderer) and online_overlay_gl.script (run 2, GL) beside the online server,
which serves its overlay features: a highlighted area, the ring road line and
labelled points. After run 2 this asks:
- the journal of run 2: GL drew the flat map (its last map_renderer entry
  before the tap on the label, after the snap, names renderer gl, view flat, frame window); the GL frame
  drew the overlay's areas and lines (an overlay_frame entry of pass gl with
  at least one area and one line drawn and no point), and its point labels
  were drawn over the GL picture (an overlay_frame entry of pass over_gl with
  points); the tap on a label named a feature of the server (an overlay_tap
  entry whose name starts with "Online"); the GL frames drew the overlay's
  lines from the meshes of their cells: a frame built a cell's mesh and a
  later frame drew one from the cache (overlay_frame entries of pass gl with
  meshes_built and meshes_cached), and none was drawn directly;
- the snaps overlay, zoomed (one level nearer, the area alone in view) and
  panned (the map moved by a drag) of both runs: the overlay's pixels (the area's fill and the
  line's colour) of each frame's map area have a pixel of the same colour in
  the other frame within SHIFT pixels, but for MISSING_SHARE of them (the
  map's own names, which GL and the software frame place apart, cover some
  of the overlay), and each frame shows at least MIN_PIXELS of them, a tenth
  of that of each colour; and the pixels of each colour span the same box in
  both frames, within BOX_SHIFT pixels (the POI symbols drawn over the GL
  picture may hide an end that the software frame's overlay covers): the
  overlay at the same pixels, whole;
- the snap tilted of run 2 (the 3-D view, the map dragged so that the area
  and the line lie ahead, taken once the engine has taken the drags'
  release): the GL frame drew the overlay's lines on the screen of the
  tilted view (an overlay_frame entry of pass gl with a line and
  cells_tilted), and both colours show, at least MIN_PIXELS of the area and
  a tenth of that of the line, all in the map area. The tilted GL frame
  centres its perspective in the view area and the software frame on the
  screen, so the same drag ends on other ground: the two are not compared.
Run 1 has nothing to compare yet.

usage: check_online_overlay.py RUN_FOLDER
"""
import os
import sys

from journey_check import numbered_run, read_png, run_folder

SHIFT = 2
BOX_SHIFT = 12
MISSING_SHARE = 0.35
MIN_PIXELS = 300
AREA = (90, 70, 700, 400)  # left, top, right, bottom: the map between the buttons
TOLERANCE = 24
# The overlay's default colours: areas, lines.
COLOURS = {'area': (255, 0, 0), 'line': (255, 255, 0)}
# The snaps compared and the overlay colours each shows (zoomed in, the line
# lies south of the view).
SNAPS = {'overlay': ('area', 'line'), 'zoomed': ('area',), 'panned': ('area', 'line')}


def kind(pixel):
    for name, c in COLOURS.items():
        if all(abs(a - b) <= TOLERANCE for a, b in zip(pixel, c)):
            return name
    return None


def overlay_pixels(path):
    _, _, rows = read_png(path)
    left, top, right, bottom = AREA
    return {(x, y): k for y in range(top, bottom + 1) for x in range(left, right + 1)
            for k in [kind(rows[y][x])] if k is not None}


def unmatched(a, b):
    missing = 0
    for (x, y), k in a.items():
        if not any(b.get((x + dx, y + dy)) == k for dx in range(-SHIFT, SHIFT + 1)
                   for dy in range(-SHIFT, SHIFT + 1)):
            missing += 1
    return missing


def box(pixels, k):
    xs = [x for (x, _), v in pixels.items() if v == k]
    ys = [y for (_, y), v in pixels.items() if v == k]
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def journal_ok(events):
    ok = True
    renderer = None
    for e in events:
        if e.get('kind') == 'overlay_tap':
            break
        if e.get('kind') == 'map_renderer':
            renderer = (e.get('renderer'), e.get('view'), e.get('frame'))
    print('check_online_overlay: the map before the snap was drawn by %s' % (renderer,))
    if renderer != ('gl', 'flat', 'window'):
        ok = False
    frames = [e for e in events if e.get('kind') == 'overlay_frame']
    gl = [e for e in frames if e['pass'] == 'gl' and e['areas'] >= 1 and e['lines'] >= 1 and e['points'] == 0]
    over = [e for e in frames if e['pass'] == 'over_gl' and e['points'] >= 1 and e['areas'] + e['lines'] == 0]
    print('check_online_overlay: %d GL overlay frames with areas and lines, %d with labels over the GL picture' %
          (len(gl), len(over)))
    if not gl or not over:
        ok = False
    built = [e for e in frames if e['pass'] == 'gl' and e.get('meshes_built', 0) >= 1]
    cached = [e for e in frames if e['pass'] == 'gl' and e.get('meshes_cached', 0) >= 1]
    direct = [e for e in frames if e['pass'] == 'gl' and e.get('meshes_direct', 0) >= 1]
    print('check_online_overlay: %d GL overlay frames built cell meshes, %d drew them from the cache, '
          '%d drew cells directly' % (len(built), len(cached), len(direct)))
    if not built or not cached or direct:
        ok = False
    tilted = [e for e in frames if e['pass'] == 'gl' and e['lines'] >= 1 and e.get('cells_tilted', 0) >= 1]
    print('check_online_overlay: %d GL overlay frames drew lines on the screen of a tilted view' % len(tilted))
    if not tilted:
        ok = False
    taps = [e for e in events if e.get('kind') == 'overlay_tap']
    if not taps or not taps[-1]['name'].startswith('Online'):
        print('check_online_overlay: the tap on the overlay label found no feature of the server: %r' % taps)
        ok = False
    return ok


def main():
    got = numbered_run(__doc__)
    if got is None:
        return 2
    events, number = got
    if number != 2:
        return 0
    ok = journal_ok(events)
    out = os.path.dirname(run_folder(__doc__))
    if not tilted_ok(os.path.join(out, '2', 'tilted.png')):
        ok = False
    for snap, shown in SNAPS.items():
        frames = {}
        for n in ('1', '2'):
            path = os.path.join(out, n, snap + '.png')
            if not os.path.isfile(path):
                print('check_online_overlay: no frame ' + path)
                return 1
            frames[n] = overlay_pixels(path)
        if not frames_match(snap, shown, frames['1'], frames['2']):
            ok = False
    return 0 if ok else 1


def tilted_ok(path):
    if not os.path.isfile(path):
        print('check_online_overlay: no frame ' + path)
        return False
    pixels = overlay_pixels(path)
    counts = {k: sum(1 for v in pixels.values() if v == k) for k in COLOURS}
    print('check_online_overlay: tilted GL frame: overlay pixels %r' % counts)
    return counts['area'] >= MIN_PIXELS and counts['line'] >= MIN_PIXELS // 10


def frames_match(snap, shown, soft_frame, gl_frame):
    ok = True
    for name, a, b in (('software', soft_frame, gl_frame), ('GL', gl_frame, soft_frame)):
        counts = {k: sum(1 for v in a.values() if v == k) for k in shown}
        missing = unmatched(a, b)
        print('check_online_overlay: %s, %s frame: overlay pixels %r, %d without a partner within %d px' %
              (snap, name, counts, missing, SHIFT))
        if min(counts.values()) < MIN_PIXELS // 10 or len(a) < MIN_PIXELS or missing > MISSING_SHARE * len(a):
            ok = False
    for k in shown:
        soft, gl = box(soft_frame, k), box(gl_frame, k)
        print('check_online_overlay: %s: the %s pixels span %r in the software frame, %r in the GL frame' %
              (snap, k, soft, gl))
        if soft is None or gl is None or any(abs(a - b) > BOX_SHIFT for a, b in zip(soft, gl)):
            ok = False
    return ok


if __name__ == '__main__':
    sys.exit(main())
