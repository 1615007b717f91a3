#!/usr/bin/env python3
"""Checks the vehicle placed on the road models in the gl_placement journey.

The journal must show the map update placing the vehicle on the road model of
its link after the 3-D button's tap: a vehicle_placement entry placed on a
model of a link of the route (a link and cell given) with a placement state
of 0-3. The tilted frame (snap on_route) must show the car on the route's
slab: the car symbol (CAR, a colour nothing else on this map is drawn in) in
the map area, and at least SLAB_PIXELS pixels of the slab's blue around it
(within MARGIN pixels of the car's box): the frame turned to the model's
heading still has the car standing on the route. Back in the flat view (the
compass button), the renderer's route-revision hook must revise its vehicle
onto the model of a link: a vehicle_revision entry, revised, with a link, a
cell and a model segment.

usage: check_gl_placement.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import after_touch, colour_near, read_journal, read_png, run_folder

AREA = (80, 96, 720, 400)  # the map between the bars and the side buttons
CAR = (24, 89, 206)        # the vehicle symbol in the 16-bit frame
SLAB = (41, 125, 214)      # the route's fill blue, the slab's too
TOLERANCE = 6
CAR_PIXELS = 100
SLAB_PIXELS = 40
MARGIN = 15


def near(p, q):
    return colour_near(p, q, TOLERANCE)


def car_on_slab(path):
    _, _, rows = read_png(path)
    left, top, right, bottom = AREA
    car = [(x, y) for y in range(top, bottom) for x in range(left, right) if near(rows[y][x], CAR)]
    if len(car) < CAR_PIXELS:
        return len(car), 0
    x0, x1 = min(p[0] for p in car) - MARGIN, max(p[0] for p in car) + MARGIN
    y0, y1 = min(p[1] for p in car) - MARGIN, max(p[1] for p in car) + MARGIN
    slab = sum(1 for y in range(max(y0, top), min(y1, bottom)) for x in range(max(x0, left), min(x1, right))
               if near(rows[y][x], SLAB))
    return len(car), slab


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    placed = [e for e in after_touch(read_journal(run), 'btn3DView')
              if e.get('kind') == 'vehicle_placement' and e.get('placed') and e.get('on_model')]
    for e in placed:
        print('check_gl_placement: placed on the model of link %s of cell %s, state %s, heading %s' %
              (e.get('link'), e.get('cell'), e.get('state'), e.get('heading')))
    ok = any(e.get('link', 0) > 0 and e.get('cell', 0) > 0 and e.get('state') in (0, 1, 2, 3) for e in placed)
    if not ok:
        print('check_gl_placement: the vehicle was never placed on a road model')
    revised = [e for e in after_touch(read_journal(run), 'btnCompass')
               if e.get('kind') == 'vehicle_revision' and e.get('revised')]
    for e in revised:
        print('check_gl_placement: flat view, revised onto the model of link %s of cell %s, segment %s, heading %s' %
              (e.get('link'), e.get('cell'), e.get('segment'), e.get('heading')))
    if not any(e.get('link', 0) > 0 and e.get('cell', 0) > 0 and e.get('segment', -1) >= 0 for e in revised):
        print('check_gl_placement: the renderer never revised its vehicle onto a road model in the flat view')
        ok = False
    path = os.path.join(run, 'on_route.png')
    if not os.path.isfile(path):
        print('check_gl_placement: no frame ' + path)
        return 1
    car, slab = car_on_slab(path)
    print('check_gl_placement: on_route: %d pixels of the car, %d of the slab around it' % (car, slab))
    ok = ok and car >= CAR_PIXELS and slab >= SLAB_PIXELS
    return 0 if ok else 1


sys.exit(main())
