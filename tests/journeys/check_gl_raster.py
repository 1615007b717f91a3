#!/usr/bin/env python3
"""Checks the flat map drawn from raster tiles through GL in the gl_raster journey.

The script writes the map-state record's render mode: 0 (software), 1 (GL
from raster tiles), 2 (GL buffer objects), 1 again, 0 and 1 after a zoom,
0 after a scroll. The journal's map_state
entries must give the answer 0 each time, in that order. After each switch to
mode 1 the journal's map_renderer entries must show GL's window frame drawing
the flat view from its raster tiles (path raster_tiles, at least one tile in
view) and never from buffer objects; after the switch to mode 2, GL's window
frame from buffer objects.

The pictures: the map drawn from raster tiles (raster_flat, raster_again) has
the roads of the software frame of the same view (soft_flat) at the same
pixels within SHIFT px, both ways, compared as check_gl_map.py compares the
software run with the GL run: the tiles are the software map drawing of the
view's tiles at the nearest zoom level, shown a little enlarged, so a road's
edge may stand a pixel further out (check_gl_switch.py's MISSING_SHARE_TILES
of the software frame's road pixels may lack a partner). The tiles carry no names: the roads
under the software frame's names and shields are road pixels of the tiles
without a software partner, so that way allows MISSING_SHARE_GL of them. The
buffer-object frame between them (gl_flat) has the software frame's roads as
in check_gl_switch.py. Zoomed in by a step, the raster tiles of the next
zoom level (raster_zoomed) have the roads of the software frame of that view
(soft_zoomed). After the scroll the raster tiles of the moved view
(raster_scrolled) have the roads of its software frame (soft_scrolled); the
browse page's map carries more of the GL frame's POI names over its roads
there, so the software side allows MISSING_SHARE_SCROLLED.

usage: check_gl_raster.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from check_gl_map import MISSING_SHARE, MISSING_SHARE_GL
from check_gl_switch import MISSING_SHARE_TILES, renderer_entries, same_roads, switched_as
from journey_check import read_journal, run_folder

SWITCHES = [0, 1, 2, 1, 0, 1, 0]
MISSING_SHARE_SCROLLED = 0.07
WHO = 'check_gl_raster'


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    events = read_journal(run)
    ok = switched_as(events, SWITCHES, WHO)
    spells = renderer_entries(events)
    for i, spell in enumerate(spells[1:]):
        windows = [e for e in spell if e.get('renderer') == 'gl' and e.get('frame') == 'window']
        print('check_gl_raster: after switch %d: %s' % (i, [(e.get('path'), e.get('tiles')) for e in windows]))
        if i >= len(SWITCHES):
            ok = False
        elif SWITCHES[i] == 1:
            ok = ok and bool(windows) and all(e.get('path') == 'raster_tiles' and e.get('tiles', 0) > 0
                                              for e in windows)
            ok = ok and all(e.get('view') == 'flat' for e in windows)
        elif SWITCHES[i] == 2:
            ok = ok and any(e.get('path') == 'buffer_objects' for e in windows)
    ok = same_roads(run, 'soft_flat', 'raster_flat', MISSING_SHARE_TILES, MISSING_SHARE_GL, WHO) and ok
    ok = same_roads(run, 'soft_flat', 'gl_flat', MISSING_SHARE, MISSING_SHARE_GL, WHO) and ok
    ok = same_roads(run, 'soft_flat', 'raster_again', MISSING_SHARE_TILES, MISSING_SHARE_GL, WHO) and ok
    ok = same_roads(run, 'soft_zoomed', 'raster_zoomed', MISSING_SHARE_TILES, MISSING_SHARE_GL, WHO) and ok
    ok = same_roads(run, 'soft_scrolled', 'raster_scrolled', MISSING_SHARE_SCROLLED, MISSING_SHARE_GL, WHO) and ok
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
