#!/usr/bin/env python3
"""Checks the building blocks of the gl_blocks journey.

The journal must show the tilted map drawn through GL by the GL frame driver
(renderer gl, view 3d, frame window after the 3-D button's tap), no city_frame
entry with models of the building-model layer (the 3-D city does not draw the
buildings; a composed frame's city pass draws with this building source only
the footprints as prisms and the 3-D city set's models, set_drawn), and
block_frame entries: at least ADOPTED blocks asked of the worker and adopted, at least one
frame in which blocks rose (growing above 0), and a later frame with at least
BLOCKS blocks of at least BUILDINGS buildings standing and none still rising.
The tilted frames (snaps blocks and blocks_near) show the buildings standing
in the building greys, lit and shaded, over at least BUILDING_PIXELS of the
map area; the flat frame before them has next to none. Flat again (the compass
tap), the last map_renderer entry is GL's own window frame of the flat view
(no block is waited for) and its frame (snap flat_again) has next to none
either.

usage: check_gl_blocks.py RUN_FOLDER_OR_JOURNAL
"""
import sys

from journey_check import after_touch, read_journal, read_png, run_folder, snap_measures

BLOCKS = 1
ADOPTED = 2  # the view's cell at each of its two scales
BUILDINGS = 300
AREA_3D = (90, 100, 700, 400)  # the tilted map below its horizon, between the buttons
# The blocks are drawn in the GL state's building colours, which are greys
# four fifths opaque: a building pixel is a grey (channels at most SPREAD
# apart) between GREY_LOW and GREY_HIGH, a shaded one (wall list B over the
# ground) below SHADED.
SPREAD = 6
GREY_LOW, GREY_HIGH, SHADED = 150, 236, 200
BUILDING_PIXELS = 8000
SHADE_PIXELS = 1000
# The flat frames have at most this share of the tilted frame's building
# pixels (the flat map's own building areas are grey too).
FLAT_SHARE = 0.2


def grey_counts(path, area):
    """Building pixels of the area: (lit, shaded)."""
    _, _, rows = read_png(path)
    left, top, right, bottom = area
    lit = shaded = 0
    for y in range(top, bottom):
        for x in range(left, right):
            p = rows[y][x][:3]
            mean = sum(p) / 3
            if max(p) - min(p) <= SPREAD and GREY_LOW <= mean <= GREY_HIGH:
                if mean < SHADED:
                    shaded += 1
                else:
                    lit += 1
    return lit, shaded


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    journal = read_journal(run)
    flat_again = after_touch(journal, 'btnCompass')
    tilted = after_touch(journal, 'btn3DView')
    events = tilted[:len(tilted) - len(flat_again)]  # up to the compass tap
    flat_again = [e for e in flat_again if e.get('kind') == 'map_renderer']
    renderer = None
    blocks = []
    city_models = 0
    for e in events:
        if e.get('kind') == 'map_renderer':
            renderer = (e.get('renderer'), e.get('view'), e.get('frame'))
        if e.get('kind') == 'city_frame':
            city_models = max(city_models, e.get('models', 0) - e.get('set_drawn', 0))
        if e.get('kind') == 'block_frame':
            blocks.append(e)
    ok = True
    print('check_gl_blocks: last map renderer after the 3-D tap: %s' % (renderer,))
    if renderer != ('gl', '3d', 'window'):
        ok = False
    print('check_gl_blocks: the 3-D city drew at most %d building models' % city_models)
    if city_models > 0:
        ok = False
    rose = [i for i, e in enumerate(blocks) if e.get('growing', 0) > 0]
    standing = [e for i, e in enumerate(blocks)
                if rose and i > rose[0] and e.get('growing', 0) == 0 and e.get('blocks', 0) >= BLOCKS]
    best = max(standing, key=lambda e: e.get('buildings', 0), default={})
    last = blocks[-1] if blocks else {}
    print('check_gl_blocks: %d block frames, %d of them rising; at most %d blocks of %d buildings standing; '
          '%d requested, %d adopted' % (len(blocks), len(rose), best.get('blocks', 0), best.get('buildings', 0),
                                        last.get('requested', 0), last.get('adopted', 0)))
    if not rose or best.get('buildings', 0) < BUILDINGS or last.get('adopted', 0) < ADOPTED:
        ok = False
    last_flat = flat_again[-1] if flat_again else {}
    print('check_gl_blocks: last map renderer after the compass tap: %s' %
          ((last_flat.get('renderer'), last_flat.get('view'), last_flat.get('frame')),))
    if (last_flat.get('renderer'), last_flat.get('view'), last_flat.get('frame')) != ('gl', 'flat', 'window'):
        ok = False
    frames = snap_measures(run, ('flat', 'blocks', 'blocks_near', 'flat_again'), lambda p: grey_counts(p, AREA_3D),
                           'check_gl_blocks: building pixels (lit, shaded)')
    if frames is None:
        return 1
    for snap in ('blocks', 'blocks_near'):
        lit, shaded = frames[snap]
        if lit + shaded < BUILDING_PIXELS or lit < SHADE_PIXELS or shaded < SHADE_PIXELS:
            ok = False
    for snap in ('flat', 'flat_again'):
        if sum(frames[snap]) > FLAT_SHARE * sum(frames['blocks']):
            ok = False
    return 0 if ok else 1


sys.exit(main())
