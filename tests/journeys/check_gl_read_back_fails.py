#!/usr/bin/env python3
"""Checks the gl_read_back_fails journey: GL's read-back fails, the software renderer draws the view.

The script makes the read-back of the map's GL picture fail (gl_host
read_back_fail on, as a broken driver: glReadPixels refused with
GL_INVALID_VALUE) and work again (off), flat and then tilted.
The journal: the harness's gl_host entries answer 0 and, when switched off,
count the read-backs that failed (at least one); the read_back_fallback
entries run window flat taken, not taken, composed flat taken, not taken,
window 3d taken, not taken, each taken one right after a gl_read_back entry
with GL's error (INVALID_VALUE, blend none), each other right after one that
answers 0. While GL's window frame fails, every GL frame is followed by the
software renderer's (map_renderer gl and software in turn); while the
composed frame's read-back fails, the frame still takes its map from GL
(map_renderer gl composed) and no software renderer draws; once working, up
to the next touch or failure, the software renderer draws nothing.
The pictures: the window frame's fallback (flat_fallback, tilted_fallback)
shows the roads of GL's picture before it (flat_gl, tilted_gl) at the same
pixels within SHIFT px, both ways, as check_gl_map.py and
check_gl_stand_in.py compare the software frame with GL's; the tilted one
lacks GL's buildings. The composed frame's fallback (composed_fallback) is
the software frame's picture of the view (flat_fallback, at most SAME_SHARE
of the map apart). Each flat fallback is drawn anew, not GL's picture kept
(at least REDRAWN_SHARE of the map apart). Once the read-back works
(flat_again, composed_again, tilted_again), the picture is GL's before the
failure again: at most SAME_SHARE of the map apart by more than TOLERANCE,
none of those holding the fallback frame's pixel (the read-back leaves GL's
black pixels as the window had them: GL's names stand on their own halo, so
none is left there), and at least REDRAWN_SHARE apart from the fallback. The
fallback's road pixels under GL's names have no partner to find.

usage: check_gl_read_back_fails.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from check_gl_map import AREA, AREA_3D, MISSING_SHARE, MISSING_SHARE_GL, SAME_SHARE, TOLERANCE, road, \
    under_names, unmatched
from check_gl_stand_in import MISSING_SHARE_TILTED_GL, same_roads
from journey_check import read_journal, read_png, run_folder

GL_INVALID_VALUE = 0x501
REDRAWN_SHARE = 0.01
# No pixel of GL's picture read back again keeps the fallback frame's (0.0121
# of the map when the flat road names stood on black halos).
KEPT_SHARE = 0.0
WHO = 'check_gl_read_back_fails'
FALLBACKS = [('window', 'flat', True), ('window', 'flat', False), ('composed', 'flat', True), ('composed', 'flat', False),
             ('window', '3d', True), ('window', '3d', False)]


def pixels(run, snap):
    return read_png(os.path.join(run, snap + '.png'))[2]


def apart(run, first, second, area):
    """The share of the area's pixels apart by more than TOLERANCE in a channel."""
    a, b = pixels(run, first), pixels(run, second)
    left, top, right, bottom = area
    n = sum(1 for y in range(top, bottom) for x in range(left, right)
            if any(abs(p - q) > TOLERANCE for p, q in zip(a[y][x][:3], b[y][x][:3])))
    return n / float((right - left) * (bottom - top))


def picture_again(run, gl, again, last, area):
    """The share of the area's pixels of again apart from gl, and the share of those that hold the last
    frame's pixel instead (GL's black pixels, which the read-back leaves as the window had them)."""
    a, b, c = pixels(run, gl), pixels(run, again), pixels(run, last)
    left, top, right, bottom = area
    differ = lambda p, q: any(abs(u - v) > TOLERANCE for u, v in zip(p[:3], q[:3]))
    off = [(x, y) for y in range(top, bottom) for x in range(left, right) if differ(a[y][x], b[y][x])]
    kept = sum(1 for x, y in off if not differ(b[y][x], c[y][x]))
    total = float((right - left) * (bottom - top))
    return (len(off) - kept) / total, kept / total


def flat_roads(run, fallback, gl):
    """The flat fallback's roads at GL's pixels, both ways."""
    s = [[road(p) for p in row] for row in pixels(run, fallback)]
    g = [[road(p) for p in row] for row in pixels(run, gl)]
    names = under_names(pixels(run, gl))
    ok = True
    for name, a, b, share, mask in ((fallback, s, g, MISSING_SHARE, names), (gl, g, s, MISSING_SHARE_GL, None)):
        total, missing = unmatched(a, b, AREA, mask)
        print('%s: %d road pixels of %s, %d without a partner within the shift' % (WHO, total, name, missing))
        ok = ok and total >= 500 and missing <= share * total
    return ok


def spells(journal, taken):
    """Each spell of read-back fallbacks (taken) or of working read-backs (not taken): its read_back_fallback
    entry and the entries up to the next one, a working spell's up to a touch or a failed read-back."""
    out, spell = [], None
    for e in journal:
        if e.get('kind') == 'read_back_fallback':
            spell = [] if e.get('taken') == taken else None
            if spell is not None:
                out.append((e, spell))
        elif spell is not None and not taken and (e.get('kind') == 'touch' or
                                                  (e.get('kind') == 'gl_read_back' and e.get('result') != 0)):
            spell = None
        elif spell is not None:
            spell.append(e)
    return out


def journal_ok(journal):
    ok = True
    calls = [(e.get('read_back_fail'), e.get('result'), e.get('failed')) for e in journal
             if e.get('kind') == 'gl_host' and e.get('op') == 'read_back_fail']
    print('%s: the harness switched (on, answer, failed before): %s' % (WHO, calls))
    if [c[:2] for c in calls] != [(1, 0), (0, 0)] * 3 or any(c[2] < 1 for c in calls[1::2]):
        ok = False
    composing = [(e.get('compose'), e.get('result')) for e in journal if e.get('kind') == 'gl_host' and e.get('op') == 'compose']
    print('%s: the harness composed GL\'s map in the software frame (on, answer): %s' % (WHO, composing))
    if composing != [(1, 0), (0, 0)]:
        ok = False
    fallbacks = [(e.get('frame'), e.get('view'), e.get('taken')) for e in journal
                 if e.get('kind') == 'read_back_fallback']
    print('%s: read-back fallbacks: %s' % (WHO, fallbacks))
    if fallbacks != FALLBACKS:
        ok = False
    # The read-back just before each fallback entry: GL's error, or the picture read back.
    before = [(journal[i - 1].get('kind'), journal[i - 1].get('result'), journal[i - 1].get('blend'))
              for i, e in enumerate(journal) if e.get('kind') == 'read_back_fallback' and i > 0]
    print('%s: the read-back before each (kind, answer, blend): %s' % (WHO, before))
    if [b[:2] for b in before] != [('gl_read_back', GL_INVALID_VALUE), ('gl_read_back', 0)] * 3 or \
            any(b[2] != 'none' for b in before[0::2]):
        ok = False
    # While GL's window frame fails, each of its pictures is left for the
    # software renderer's; while the composed frame's fails, the frame still
    # takes GL's map and draws its layers itself; once working, up to the next
    # touch or failure, the software renderer draws nothing.
    for taken in (True, False):
        for fallback, spell in spells(journal, taken):
            drawn = [(e.get('renderer'), e.get('frame')) for e in spell if e.get('kind') == 'map_renderer']
            print('%s: %s %s frame: the map drawn by %s' %
                  (WHO, 'failing' if taken else 'working', fallback.get('frame'), drawn))
            if not taken:
                ok = ok and all(r != 'software' for r, _ in drawn)
            elif fallback.get('frame') == 'window':
                ok = ok and len(drawn) >= 2 and drawn == [('software', 'composed'), ('gl', 'window')] * (len(drawn) // 2)
            else:
                ok = ok and ('gl', 'composed') in drawn and all(r != 'software' for r, _ in drawn)
    return ok


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    ok = journal_ok(read_journal(run))
    ok = flat_roads(run, 'flat_fallback', 'flat_gl') and ok
    # The composed frame's fallback draws the view as the software frame does.
    share = apart(run, 'flat_fallback', 'composed_fallback', AREA)
    print('%s: composed_fallback: %.4f of the map apart from flat_fallback' % (WHO, share))
    ok = ok and share <= SAME_SHARE
    ok = same_roads(run, 'tilted_fallback', 'tilted_gl', MISSING_SHARE_TILTED_GL) and ok
    for gl, fallback in (('flat_gl', 'flat_fallback'), ('composed_gl', 'composed_fallback')):
        redrawn = apart(run, gl, fallback, AREA)
        print('%s: %s: %.3f of the map apart from %s' % (WHO, fallback, redrawn, gl))
        ok = ok and redrawn >= REDRAWN_SHARE
    for gl, again, last, area in (('flat_gl', 'flat_again', 'flat_fallback', AREA),
                                  ('composed_gl', 'composed_again', 'composed_fallback', AREA),
                                  ('tilted_gl', 'tilted_again', 'tilted_fallback', AREA_3D)):
        share, kept = picture_again(run, gl, again, last, area)
        redrawn = apart(run, last, again, area)
        print('%s: %s: %.4f of the map apart from %s, %.4f more as %s had it; %.3f apart from %s' %
              (WHO, again, share, gl, kept, last, redrawn, last))
        ok = ok and share <= SAME_SHARE and kept <= KEPT_SHARE and redrawn >= REDRAWN_SHARE
    print('%s: %s' % (WHO, 'ok' if ok else 'FAILED'))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
