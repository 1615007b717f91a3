#!/usr/bin/env python3
"""Checks the placement state over a bridge in the gl_placement_bridge journey.

After the simulated drive starts (the tap of btnEmuDriving), the journal's
vehicle_placement entries placed on a road model must run through the states
of a marked range in the order of travel: approaching it (state 2) at a
distance below APPROACH that shrinks from entry to entry, then on it (state
1), then just past it (state 3) at a distance below LEAVE that grows. The
tilted map's camera follows (overlay_camera entries): approaching, its pitch
rises from PITCH_OFF towards PITCH_ON, on the range it is PITCH_ON, and
past it it falls again. In each snap of the drive the car stands on the route: the route's
blue within CAR_TO_ROUTE pixels of the vehicle symbol's centre, outside the
16 pixels the symbol covers (the tilted city's buildings and symbols may hide
the line just beside the car, as in the tilted car_on_route drives).

Once GL has drawn the tilted view, GL draws the drive at every pitch: the
software renderer stands in (map_renderer entries) only while the meshes of
cells coming into the view are built (journey_check.drawn_by_gl_building): the
drive takes in new cells about every five seconds, and how far it gets, so how
many cells it takes in, depends on the machine's pace.

While the car is placed, the 3-D city draws the road models alone and ends
there: city_frame entries marked placed show no trees and no building of the
3-D city set, and the frames before the drive (not placed) show the city's
trees.

The route's ribbon over the bridge and its approaches lies on the road models
the car is placed on: after the drive starts, route_cell_blocks entries show
every piece of the ribbon laid along its link's model.

On the bridge, with the car placed, the host sets bit 0 of the GL message
(gl_host message_no_overlay): the next map_overlay entry shows the overlay
off and held by the message, with the 3-D city of that frame unplaced, the
entry after it on again, placed, and the message read back afterwards has the
bit cleared. The camera's entries of the held frame
are left out of the camera check.

usage: check_gl_placement_bridge.py RUN_FOLDER_OR_JOURNAL
"""
import os
import sys

from journey_check import after_touch, after_touch_with_renderer, car_to_route, drawn_by_gl_building, read_journal, \
    run_folder

APPROACH = 100  # metres, the default approach distance
LEAVE = 100     # metres, the default leave distance
PITCH_OFF, PITCH_ON = 65, 80  # degrees, the GL start's overlay pitches
CAR_TO_ROUTE = 45    # pixels from the symbol's centre to the route's fill (the symbol covers 16)
MAP = (80, 100, 720, 470)  # the map between the page's buttons


def camera_ok(entries):
    kinds = [(e.get('zoom_kind'), e.get('pitch')) for e in entries]
    print('check_gl_placement_bridge: camera %s' % kinds)
    first_on = next((i for i, (k, _) in enumerate(kinds) if k == 1), None)
    if first_on is None:
        return False
    rising = [p for k, p in kinds[:first_on] if k == 2]
    after = kinds[first_on:]
    left = next((i for i, (k, _) in enumerate(after) if k in (0, 2)), len(after))  # the next range's approach
    past = [p for k, p in after[:left] if k == 3]
    ok = bool(rising) and rising == sorted(rising) and all(PITCH_OFF <= p <= PITCH_ON for p in rising)
    ok = ok and all(p == PITCH_ON for k, p in kinds if k == 1)
    # The drive may end just past the range: the pitch falls as far as it got.
    return ok and all(PITCH_OFF <= p <= PITCH_ON for p in past) and past == sorted(past, reverse=True)


def held_frame(journal):
    """The indexes of the held frame's map_overlay entry and of the entry that
    ends it, or None when the message's hold did not act as it should. The
    host's call draws the frame before its own entry is written."""
    hold = next((e for e in journal if e.get('kind') == 'gl_host' and e.get('op') == 'message_no_overlay'), {})
    overlays = [i for i, e in enumerate(journal) if e.get('kind') == 'map_overlay']
    held = [i for i in overlays if journal[i].get('held')]
    if hold.get('result') != 0 or hold.get('pending') != 1 or len(held) != 1:
        print('check_gl_placement_bridge: message %s, held frames at %s' % (hold, held))
        return None
    at = overlays.index(held[0])
    placed = next((e for e in reversed(journal[:held[0]]) if e.get('kind') == 'vehicle_placement'), {})
    read = next((e for e in journal[held[0]:] if e.get('kind') == 'gl_host' and e.get('op') == 'message'), {})
    around = [(journal[i]['active'], journal[i]['held']) for i in overlays[max(at - 1, 0):at + 2]]
    print('check_gl_placement_bridge: bit 0 set with the car placed in state %s: overlay (active, held) %s; '
          'read back pending %s' % (placed.get('state'), around, read.get('pending')))
    ok = placed.get('placed') and placed.get('on_model') and placed.get('state') == 1
    ok = ok and around == [(True, False), (False, True), (True, False)] and read.get('pending') == 0
    if not ok:
        return None
    # The held frame's 3-D city is the unplaced one, the next frame's placed again.
    cities = [e.get('placed') for e in journal[overlays[at]:] if e.get('kind') == 'city_frame']
    held_cities = [e.get('placed') for e in journal[overlays[at]:overlays[at + 1]] if e.get('kind') == 'city_frame']
    print('check_gl_placement_bridge: city frames placed in the held frame %s, then %s' % (held_cities,
                                                                                           cities[len(held_cities):][:1]))
    if not held_cities or any(held_cities) or cities[len(held_cities):][:1] != [True]:
        return None
    return overlays[at], overlays[at + 1]


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    placed = [e for e in after_touch(journal, 'btnEmuDriving')
              if e.get('kind') == 'vehicle_placement' and e.get('placed') and e.get('on_model')]
    states = [(e.get('state'), e.get('distance')) for e in placed]
    print('check_gl_placement_bridge: states and distances %s' % states)
    # The first approach, the range after it and the leaving after that.
    try:
        start = next(i for i, (s, _) in enumerate(states) if s == 2)
        on = next(i for i in range(start, len(states)) if states[i][0] == 1)
        past = next(i for i in range(on, len(states)) if states[i][0] == 3)
    except StopIteration:
        print('check_gl_placement_bridge: no approach, range and leaving in that order')
        return 1
    approach = [d for s, d in states[start:on] if s == 2]
    end = next((i for i in range(past, len(states)) if states[i][0] != 3), len(states))
    leaving = [d for _, d in states[past:end]]
    ok = all(0 <= d < APPROACH for d in approach) and approach == sorted(approach, reverse=True)
    ok = ok and all(0 <= d < LEAVE for d in leaving) and leaving == sorted(leaving)
    print('check_gl_placement_bridge: approaching %s, leaving %s' % (approach, leaving))
    held = held_frame(journal)
    if held is None:
        print('check_gl_placement_bridge: the host\'s bit 0 did not keep the overlay off for one frame')
        ok = False
        held = (0, 0)
    drive = len(journal) - len(after_touch(journal, 'btnEmuDriving'))
    camera = [e for i, e in enumerate(journal)
              if i >= drive and e.get('kind') == 'overlay_camera' and not held[0] <= i < held[1]]
    if not camera_ok(camera):
        print('check_gl_placement_bridge: the camera did not tilt down to the bridge and up after it')
        ok = False
    if not drawn_by_gl_building(after_touch_with_renderer(journal, 'btnEmuDriving'), '3d', 'check_gl_placement_bridge'):
        ok = False
    cities = [e for e in journal if e.get('kind') == 'city_frame']
    placed_cities = [e for e in cities if e.get('placed')]
    free = [e for e in cities if not e.get('placed')]
    print('check_gl_placement_bridge: %d city frames while placed (trees %s, set buildings %s), %d others '
          '(at most %d trees)' % (len(placed_cities), sorted({e.get('trees') for e in placed_cities}),
                                  sorted({e.get('set_drawn') for e in placed_cities}), len(free),
                                  max((e.get('trees', 0) for e in free), default=0)))
    if not placed_cities or any(e.get('trees', 0) or e.get('set_drawn', 0) for e in placed_cities):
        ok = False
    if max((e.get('trees', 0) for e in free), default=0) < 1:
        ok = False
    ribbon = [(e.get('pieces'), e.get('on_models')) for e in after_touch(journal, 'btnEmuDriving')
              if e.get('kind') == 'route_cell_blocks' and e.get('pieces', 0) > 0]
    print('check_gl_placement_bridge: ribbon pieces and those on road models %s' % ribbon)
    if not ribbon or any(n != m for n, m in ribbon):
        ok = False
    for snap in ('before', 'approaching', 'driven'):
        off = car_to_route(os.path.join(run, snap + '.png'), MAP)
        print('check_gl_placement_bridge: %s: the car %s px off the route' % (snap, off))
        if off is None or off > CAR_TO_ROUTE:
            ok = False
    return 0 if ok else 1


sys.exit(main())
