#!/usr/bin/env python3
"""Checks the UI textures' uploads through host images (gl_host_images).

With the host images on as GL started, each upload of a new UI texture goes
through the texture check: the journal has one ui_texture_check entry (its
result, handle, size and pixel_kind) for the
host's 16 x 16 picture of 24 bits (draw2d_picture), answered -1 (the lock
takes 16 and 32 bits only, so the upload writes it itself), and one for the
32 x 32 picture of 16 bits (texture_update's first drawing), answered 1 (the
picture copied into the host image), each naming a host image (handle above
0) and without the host's hook. The texture update itself and the drawing
again from the kept texture call no check. With the host images off
(host_images off: offered 1, host_images 0) no check is called; switched on
again, the next new texture goes through it again.

The pictures are the same either way: inside each element's rectangle the
snaps with the host images on and off are equal pixel for pixel
(picture_on/picture_off, texture_on/texture_off), and the updated element is
green (GREEN_SHARE of it).

usage: check_gl_host_images.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import colour_near, read_journal, read_png, run_folder

PICTURE = (500, 300, 564, 332)  # left, top, right, bottom (exclusive)
UPDATED = (600, 200, 664, 264)
GREEN = (0x00, 0xff, 0x00)
TOLERANCE = 10
GREEN_SHARE = 0.95


def pixels(run, name, area):
    _, _, rows = read_png(os.path.join(run, name + '.png'))
    left, top, right, bottom = area
    return [rows[y][x] for y in range(top, bottom) for x in range(left, right)]


def checks_between(events):
    """The ui_texture_check entries made during each gl_host call, by call."""
    calls, pending = [], []
    for e in events:
        if e.get('kind') == 'ui_texture_check':
            pending.append(e)
        elif e.get('kind') == 'gl_host':
            calls.append((e, pending))
            pending = []
    return calls


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    calls = checks_between(events)
    for call, checks in calls:
        print('check_gl_host_images: %s %s; checks %s' % (
            call.get('op'), {k: v for k, v in call.items() if k not in ('kind', 't', 'op')},
            [{k: c.get(k) for k in ('result', 'handle', 'width', 'height', 'pixel_kind', 'hook')} for c in checks]))
    ops = [c.get('op') for c, _ in calls]
    want = ['draw2d_picture', 'texture_update', 'host_images', 'draw2d_picture', 'texture_update', 'host_images',
            'draw2d_picture']
    if ops != want:
        print('check_gl_host_images: the calls were %s, not %s' % (ops, want))
        return 1
    answers = [[(c.get('result'), c.get('width'), c.get('height'), c.get('pixel_kind')) for c in checks]
               for _, checks in calls]
    ok = answers == [[(-1, 16, 16, 0)], [(1, 32, 32, 2)], [], [], [], [], [(-1, 16, 16, 0)]]
    every = [c for _, checks in calls for c in checks]
    ok = ok and all(c.get('handle', 0) > 0 and c.get('hook') is False for c in every)
    off, on = calls[2][0], calls[5][0]
    ok = ok and (off.get('offered'), off.get('host_images')) == (1, 0) and (on.get('offered'), on.get('host_images')) == (1, 1)
    ok = ok and all(c.get('result') == 0 for c, _ in calls if c.get('op') == 'draw2d_picture')
    ok = ok and all(c.get('result') == 1 for c, _ in calls if c.get('op') == 'texture_update')
    print('check_gl_host_images: the checks and answers %s' % ('as expected' if ok else 'NOT as expected'))

    for on_name, off_name, area in (('picture_on', 'picture_off', PICTURE), ('texture_on', 'texture_off', UPDATED),
                                    ('picture_again', 'picture_off', PICTURE)):
        a, b = pixels(run, on_name, area), pixels(run, off_name, area)
        differ = sum(1 for p, q in zip(a, b) if p != q)
        print('check_gl_host_images: %s against %s: %d of %d pixels differ' % (on_name, off_name, differ, len(a)))
        ok = ok and differ == 0
    updated = pixels(run, 'texture_on', UPDATED)
    greens = sum(1 for p in updated if colour_near(p, GREEN, TOLERANCE)) / float(len(updated))
    print('check_gl_host_images: texture_on: %.3f of the element green' % greens)
    ok = ok and greens >= GREEN_SHARE
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
