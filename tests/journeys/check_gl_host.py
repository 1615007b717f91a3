#!/usr/bin/env python3
"""Checks the GL facade's operations called as a host calls them (gl_host).

The journal's gl_host entries, in the script's order, must give:
- error: answer 0 (a query with or without an error recorded);
- profile: answer 0 and five stage timers (their runs stay 0: the control
  values leave profiling off);
- info: the over-pass records' number (0 or more) and -3 for a capacity of 0;
- draw2d, flush, release, clear: 0; reinit: 0 with GL still on;
- texture_update: 1, the element's 32 x 32 texture found and the element
  drawn (0) before and after; texture_update_hook: the run's hook's answer 2,
  the hook called once;
- message: the data set's placement record the GL start set (preload 2000 m,
  100, 100 and 250 m); after message_set 1500 80 90 300 (answer 0) those
  distances; message_clear 0;
- hooks: answer 0, the hooks read back as set (kept) and a null record
  refused with 22; hooks_off likewise, with the run's hook found set.

The map: the flat map through GL after ReInit (gl_reinit) has the software
frame's roads (soft_flat) at the same pixels within SHIFT px, both ways, as
check_gl_switch.py compares them, and the map_renderer entries after the
reinit name the GL renderer again (the first frame, while the GL side builds
its meshes anew, may be the software frame's). The 2-D UI element drawn by slot 4 (ui_box) covers its
rectangle in its orange (at least BOX_SHARE of the pixels), and the strip
just outside it shows almost none of it; the element with the host's picture
(ui_picture), a 16 x 16 picture red on the left and blue on the right, shows
it stretched over its rectangle (PICTURE_SHARE of each half but the EDGE
columns at its edges and its middle, which the texture's filtering blends).
The element whose 16-bit blue picture the host then wrote over with green
through the texture update, drawn again from its kept texture (ui_texture),
is green (at least PICTURE_SHARE of it) and shows no blue.

Route planning posts the GL message after the route change: a gl_message
entry with answer 0 and the data set's own name. With the run's user-texture
hook set the road arrows on the tilted route's slab are the host's magenta
(arrows_host: at least MAGENTA_PIXELS), and the hook was called
(host_texture); with the hooks cleared the scene's white arrows are back
(arrows_own: fewer than MAGENTA_LEFT magenta pixels).

Last, a route planned from the elevated road model that the tilted frames
keep as the GL scene's first view record (an over-pass record of slot 8):
its route_markers entries must show both markers drawn on the flat map and,
tilted, the start marker left out under the model (under_gl_model), while
the last info call finds the record.

usage: check_gl_host.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from check_gl_switch import same_roads
from journey_check import colour_near, read_journal, read_png, run_folder

BOX = (300, 200, 420, 260)  # left, top, right, bottom (exclusive) of the element
ORANGE = (0xff, 0x82, 0x00)  # ff8000 in the 16-bit frame
TOLERANCE = 10
BOX_SHARE = 0.95
RING = 4  # the strip around the box
RING_SHARE = 0.05
AREA = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
MAGENTA = (0xff, 0x00, 0xff)
PICTURE = (500, 300, 564, 332)  # the element with the host's picture
RED, BLUE = (0xff, 0x00, 0x00), (0x00, 0x00, 0xff)
PICTURE_SHARE = 0.95
EDGE = 4  # columns of the picture's filtered edges
UPDATED = (600, 200, 664, 264)  # the element whose texture the host updated
GREEN = (0x00, 0xff, 0x00)
MAGENTA_PIXELS = 100
MAGENTA_LEFT = 20
OPS = ['error', 'profile', 'info', 'draw2d', 'draw2d_picture', 'texture_update', 'texture_update_hook', 'flush', 'release', 'clear', 'reinit', 'message', 'message_set',
       'message', 'message_clear', 'hooks', 'info', 'hooks_off', 'profile', 'error', 'info']


def count(path, area, colour):
    _, _, rows = read_png(path)
    left, top, right, bottom = area
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if colour_near(rows[y][x], colour, TOLERANCE))


def box_shares(path):
    _, _, rows = read_png(path)
    left, top, right, bottom = BOX
    inside = [rows[y][x] for y in range(top, bottom) for x in range(left, right)]
    ring = [rows[y][x] for y in range(top - RING, bottom + RING) for x in range(left - RING, right + RING)
            if not (left <= x < right and top <= y < bottom)]
    share = lambda pixels: sum(1 for p in pixels if colour_near(p, ORANGE, TOLERANCE)) / float(len(pixels))
    return share(inside), share(ring)


def picture_halves(path):
    """The shares of red in the left half and of blue in the right half of
    the element that carries the host's picture."""
    _, _, rows = read_png(path)
    left, top, right, bottom = PICTURE
    middle = (left + right) // 2
    share = lambda x0, x1, colour: sum(1 for y in range(top, bottom) for x in range(x0, x1)
                                       if colour_near(rows[y][x], colour, TOLERANCE)) / float((x1 - x0) * (bottom - top))
    # The texture is filtered: a few columns at its edges and in its middle
    # blend the two colours.
    return share(left + EDGE, middle - EDGE, RED), share(middle + EDGE, right - EDGE, BLUE)


def check_entries(entries):
    ok = [e.get('op') for e in entries] == OPS
    by = {}
    for e in entries:
        by.setdefault(e.get('op'), []).append(e)
    if not ok:
        return False
    ok = all(e.get('result') == 0 for e in by['error'])
    ok = ok and all(e.get('result') == 0 and len(e.get('runs', [])) == 5 for e in by['profile'])
    ok = ok and all(e.get('result', -1) >= 0 and e.get('none_room') == -3 for e in by['info'])
    ok = ok and all(by[op][0].get('result') == 0
                    for op in ('draw2d', 'draw2d_picture', 'flush', 'release', 'clear', 'message_clear'))
    ok = ok and by['reinit'][0].get('result') == 0 and by['reinit'][0].get('gl_on') == 1
    update, hooked = by['texture_update'][0], by['texture_update_hook'][0]
    ok = ok and update.get('result') == 1 and update.get('texture_found') == 1 and \
        (update.get('texture_width'), update.get('texture_height')) == (32, 32) and \
        update.get('drawn') == 0 and update.get('drawn_again') == 0
    ok = ok and hooked.get('result') == 2 and hooked.get('hook_calls') == 1 and hooked.get('texture_found') == 1
    first, after = by['message']
    ok = ok and first.get('result') == 0 and (first.get('preload_m'), first.get('approach_m'), first.get('leave_m'),
                                              first.get('gap_m')) == (2000, 100, 100, 250)
    ok = ok and first.get('name') != ''
    ok = ok and by['message_set'][0].get('result') == 0
    ok = ok and (after.get('preload_m'), after.get('approach_m'), after.get('leave_m'), after.get('gap_m')) == \
        (1500, 80, 90, 300)
    on, off = by['hooks'][0], by['hooks_off'][0]
    ok = ok and on.get('result') == 0 and on.get('kept') is True and on.get('refused_null') == 22 and \
        on.get('had_hook') == 0
    ok = ok and off.get('result') == 0 and off.get('kept') is True and off.get('had_hook') == 1
    return ok


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    entries = [e for e in events if e.get('kind') == 'gl_host']
    for e in entries:
        print('check_gl_host: %s' % {k: v for k, v in e.items() if k not in ('kind', 't')})
    ok = check_entries(entries)
    print('check_gl_host: the facade\'s answers %s' % ('as expected' if ok else 'NOT as expected'))

    # The GL map drawn again after ReInit.
    reinit = next(i for i, e in enumerate(events) if e.get('kind') == 'gl_host' and e.get('op') == 'reinit') \
        if any(e.get('op') == 'reinit' for e in entries) else len(events)
    drawn = [e.get('renderer') for e in events[reinit:] if e.get('kind') == 'map_renderer']
    print('check_gl_host: renderers after the reinit: %s' % drawn[:6])
    ok = 'gl' in drawn and ok
    ok = same_roads(run, 'soft_flat', 'gl_reinit', who='check_gl_host') and ok

    inside, ring = box_shares(os.path.join(run, 'ui_box.png'))
    print('check_gl_host: ui_box: %.3f of the element orange, %.3f of the strip around it' % (inside, ring))
    ok = ok and inside >= BOX_SHARE and ring <= RING_SHARE

    reds, blues = picture_halves(os.path.join(run, 'ui_picture.png'))
    print('check_gl_host: ui_picture: %.3f of its left half red, %.3f of its right half blue' % (reds, blues))
    ok = ok and reds >= PICTURE_SHARE and blues >= PICTURE_SHARE

    area = (UPDATED[2] - UPDATED[0]) * (UPDATED[3] - UPDATED[1])
    greens = count(os.path.join(run, 'ui_texture.png'), UPDATED, GREEN) / float(area)
    blues = count(os.path.join(run, 'ui_texture.png'), UPDATED, BLUE)
    print('check_gl_host: ui_texture: %.3f of the element green, %d blue pixels' % (greens, blues))
    ok = ok and greens >= PICTURE_SHARE and blues == 0

    messages = [e for e in events if e.get('kind') == 'gl_message']
    print('check_gl_host: gl_message %s' % messages)
    ok = ok and any(e.get('result') == 0 and e.get('name_matches') is True for e in messages)
    ok = ok and any(e.get('kind') == 'host_texture' for e in events)
    host = count(os.path.join(run, 'arrows_host.png'), AREA, MAGENTA)
    own = count(os.path.join(run, 'arrows_own.png'), AREA, MAGENTA)
    print('check_gl_host: magenta arrow pixels: %d with the host\'s hook, %d without' % (host, own))
    ok = ok and host >= MAGENTA_PIXELS and own < MAGENTA_LEFT

    # The route from the elevated road model: its start marker drawn flat,
    # left out under the model tilted while the model is the first record.
    last_info = [e for e in events if e.get('kind') == 'gl_host' and e.get('op') == 'info'][-1]
    start = events.index(last_info)
    plan = max(i for i, e in enumerate(events[:start]) if e.get('kind') == 'gl_host' and e.get('op') == 'error')
    markers = [(e.get('view'), e.get('drawn'), e.get('under_gl_model')) for e in events[plan:]
               if e.get('kind') == 'route_markers']
    print('check_gl_host: route markers of the last route (view, drawn, under the GL model): %s; the record %s' %
          (markers, {k: last_info.get(k) for k in ('result', 'model', 'min_x', 'max_x', 'min_y', 'max_y')}))
    ok = ok and last_info.get('result', 0) >= 1
    ok = ok and any(v == 'flat' and d >= 2 and u == 0 for v, d, u in markers)
    ok = ok and any(v == '3d' and u >= 1 for v, d, u in markers)
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
