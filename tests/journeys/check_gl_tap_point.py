#!/usr/bin/env python3
"""Checks taps on the tilted map through GL (the gl_tap_point journey).

The run tilts the map page's view and long presses the dot of one POI where
the GL picture shows it, then, switched to the software renderer, where the
software picture shows it (the GL frame's perspective centre lies lower than
the software frame's, so the dot stands at another pixel); each time the
browse page B1 opens at the pressed point (journal map_touch, call centre).
Both presses must land on the same map point, within PRESS_METRES: on GL the
press goes through the camera of the picture the driver touched.

After each press the run drags B1's tilted map (journal map_touch, call
drag_start: the point first touched) and, once the map is drawn, taps the
release point (call centre): the point under the finger there must be the
point first touched, within DRAG_METRES (about two pixels at those rows).

usage: check_gl_tap_point.py RUN_FOLDER_OR_JOURNAL
"""
import math
import sys

from journey_check import read_journal, run_folder

PRESS_METRES = 6.0
DRAG_METRES = 6.0
EARTH_METRES_PER_DEGREE = 111320.0


def touches(events, call):
    return [(e['lat'], e['lon']) for e in events
            if e.get('kind') == 'map_touch' and e.get('call') == call and e.get('result') == 0]


def metres(a, b):
    dy = (a[0] - b[0]) * EARTH_METRES_PER_DEGREE
    dx = (a[1] - b[1]) * EARTH_METRES_PER_DEGREE * math.cos(math.radians(a[0]))
    return math.hypot(dx, dy)


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    centres, starts = touches(events, 'centre'), touches(events, 'drag_start')
    # GL: press, tap after the drag; software: the same.
    if len(centres) != 4 or len(starts) != 2:
        print('the run converted %d centring touches and %d drag starts, not 4 and 2' % (len(centres), len(starts)))
        return 1
    presses, releases = centres[0::2], centres[1::2]
    for name, p in zip(('GL', 'software'), presses):
        print('%s: the long press took %.7f, %.7f' % (name, p[0], p[1]))
    apart = metres(presses[0], presses[1])
    print('the GL and the software press lie %.1f m apart (at most %.1f)' % (apart, PRESS_METRES))
    ok = apart <= PRESS_METRES
    for name, start, release in zip(('GL', 'software'), starts, releases):
        moved = metres(start, release)
        print('%s: the point first touched lies %.1f m from the point under the release (at most %.1f)' %
              (name, moved, DRAG_METRES))
        ok = ok and moved <= DRAG_METRES
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
