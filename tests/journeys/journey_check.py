"""What the journeys' checks share, without outside modules.

run_folder(doc) -> the run's output folder (OUT/N) named by the one argument
(the folder or a file in it, such as its journal), or None after printing the
usage `doc` when the arguments are wrong.
read_journal(folder) -> the run's journal events, in order (dicts).
numbered_run(doc) -> (events, number) of a run of a journey of several runs
(its folder OUT/N gives the number), or None as run_folder.
read_png(path) -> (width, height, rows): rows[y][x] is the pixel's (r, g, b);
only 8-bit RGB or RGBA PNGs without interlacing (what the launcher writes).
after_touch(events, control) -> the events from the first touch of the control on.
snap_measures(run, snaps, measure, label) -> {snap: measure(its PNG path)},
each printed as "label: snap: value", or None after printing the first snap
the run lacks.
colour_counts(path, area, colours, tolerance) -> for each colour, the pixels
of the PNG's area (left, top, right, bottom) within the tolerance of it in
every channel (a pixel counts for the first such colour).
car_to_route(path, area) -> how far the route's fill lies from the centre of
the vehicle symbol in the PNG's map area, in pixels, beyond the 16 the symbol
covers (about 16 when the car stands on the route), or None without a symbol.
drawn_by_gl_building(events, view, label) -> whether GL drew the view from
its first GL frame on, the software renderer standing in only while GL built
the meshes of cells new to the view (see there); prints the spells after
`label`.
"""
import json
import math
import os
import struct
import sys
import zlib



def run_folder(doc):
    if len(sys.argv) != 2:
        print(doc, file=sys.stderr)
        return None
    run = os.path.abspath(sys.argv[1])
    return run if os.path.isdir(run) else os.path.dirname(run)


def read_journal(folder):
    with open(os.path.join(folder, 'journal.jsonl'), encoding='utf-8') as f:
        return [json.loads(line) for line in f if line.strip()]


def numbered_run(doc):
    run = run_folder(doc)
    if run is None:
        return None
    return read_journal(run), int(os.path.basename(run))


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ': not a PNG')
    pos, idat, width, height, kind = 8, b'', 0, 0, 0
    while pos + 8 <= len(data):
        length, tag = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b'IHDR':
            width, height, depth, kind, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or kind not in (2, 6) or interlace != 0:
                raise ValueError(path + ': only 8-bit RGB or RGBA PNGs')
        elif tag == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    bpp = 3 if kind == 2 else 4
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        filt = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if filt == 1:
                line[i] = (line[i] + a) & 0xFF
            elif filt == 2:
                line[i] = (line[i] + b) & 0xFF
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def differing_pixels(a_path, b_path, area):
    """Pixels of the area whose red, green or blue differ between two pictures."""
    _, _, a = read_png(a_path)
    _, _, b = read_png(b_path)
    left, top, right, bottom = area
    return sum(1 for y in range(top, bottom) for x in range(left, right) if a[y][x][:3] != b[y][x][:3])


def colour_near(p, q, tolerance):
    """Whether pixel p's red, green and blue are each within tolerance of colour q."""
    return all(abs(a - b) <= tolerance for a, b in zip(p[:3], q))


def colour_counts(path, area, colours, tolerance):
    _, _, rows = read_png(path)
    left, top, right, bottom = area
    counts = [0] * len(colours)
    for y in range(top, bottom):
        for x in range(left, right):
            p = rows[y][x][:3]
            for i, k in enumerate(colours):
                if colour_near(p, k, tolerance):
                    counts[i] += 1
                    break
    return counts


def box_densities(rows, area, boxes, colours, tolerance):
    """Pixels of the colours inside the boxes (within area, of a picture's
    rows), and the colours' densities inside the boxes and in the rest of the area."""
    left, top, right, bottom = area
    hits_in = area_in = hits_out = area_out = 0
    for y in range(top, bottom):
        for x in range(left, right):
            p = rows[y][x][:3]
            hit = any(colour_near(p, k, tolerance) for k in colours)
            if any(b[0] <= x <= b[2] and b[1] <= y <= b[3] for b in boxes):
                area_in += 1
                hits_in += hit
            else:
                area_out += 1
                hits_out += hit
    return hits_in, hits_in / max(area_in, 1), hits_out / max(area_out, 1)


def after_touch(events, control):
    for i, e in enumerate(events):
        if e.get('kind') == 'touch' and e.get('control') == control:
            return events[i:]
    return []


def after_touch_with_renderer(events, control):
    """The entries from the touch of the control on, led by the map_renderer
    entry in force at the touch (re-timed to it): a renderer that draws on
    through the touch writes no new entry."""
    later = after_touch(events, control)
    if not later:
        return []
    before = [e for e in events[:len(events) - len(later)] if e.get('kind') == 'map_renderer']
    if not before:
        return later
    return [dict(before[-1], t=later[0]['t'])] + later


def snap_measures(run, snaps, measure, label):
    values = {}
    for snap in snaps:
        p = os.path.join(run, snap + '.png')
        if not os.path.isfile(p):
            print('%s: no frame %s' % (label, p))
            return None
        values[snap] = measure(p)
        print('%s: %s: %s' % (label, snap, values[snap]))
    return values


CAR_SYMBOL = (24, 89, 206)  # the vehicle symbol's blue in the 16-bit frame
CAR_SYMBOL_RADIUS = 16


def car_symbol_centre(rows, area):
    """The centre of the vehicle symbol's pixels in the area of a frame, or None."""
    left, top, right, bottom = area
    car = [(x, y) for y in range(top, bottom) for x in range(left, right) if tuple(rows[y][x][:3]) == CAR_SYMBOL]
    if not car:
        return None
    return sum(x for x, _ in car) / float(len(car)), sum(y for _, y in car) / float(len(car))


def car_to_route(path, area):
    _, _, rows = read_png(path)
    left, top, right, bottom = area
    centre = car_symbol_centre(rows, area)
    if centre is None:
        return None
    cx, cy = centre
    # The route's fill blue; the symbol's own pixels near its centre do not count.
    fill = [math.hypot(x - cx, y - cy) for y in range(top, bottom) for x in range(left, right)
            if rows[y][x][0] == 41 and rows[y][x][1] == 125 and 200 <= rows[y][x][2] <= 230]
    return min((d for d in fill if d > CAR_SYMBOL_RADIUS), default=float('inf'))


def building_spells(events, view):
    """From the first map_renderer entry that has GL drawing the view: each
    spell of the software renderer as (start, length in ms, the set of
    (cell, scale, tilted) whose meshes the gl_meshes_building entries of the
    spell name), and the events' end; None for the spells when GL never drew
    the view. An entry belongs to the spell it leads into: GL's frame hears
    its missing meshes just before the software frame stands in."""
    end = events[-1]['t'] if events else 0
    first = next((i for i, e in enumerate(events) if e.get('kind') == 'map_renderer' and
                  e.get('renderer') == 'gl' and e.get('view') == view), None)
    if first is None:
        return None, end
    spells, since, cells = [], None, set()
    for e in events[first:]:
        kind = e.get('kind')
        if kind == 'gl_meshes_building':
            cells |= {(c, e.get('scale'), e.get('tilted')) for c in e.get('cells', [])}
        elif kind == 'map_renderer' and e.get('renderer') == 'software' and since is None:
            since = e['t']
        elif kind == 'map_renderer' and e.get('renderer') == 'gl' and since is not None:
            spells.append((since, e['t'] - since, cells))
            since, cells = None, set()
        elif kind == 'map_renderer' and e.get('renderer') == 'gl':
            cells = set()
    if since is not None:
        spells.append((since, end - since, cells))
    return spells, end


def drawn_by_gl_building(events, view, label):
    """GL drew the view from its first GL frame on, and the software renderer
    stood in only while GL built the meshes of cells new to the view: each
    spell names the cells GL waited for (gl_meshes_building), no cell's mesh at
    a scale and tilt is built in two spells (a built mesh stays until the scene
    needs its record for another cell: 16 an array, more than a journey's few
    views take in), and each spell hands the map back to GL before the events
    end. How many spells a run has follows from the cells that come into view,
    how long they last from the machine's load: neither is bounded here. A GL
    that failed to draw (or was held back) would leave a spell without cells,
    one that never finished its meshes a spell to the end, and one that lost
    them a cell built twice."""
    spells, end = building_spells(events, view)
    if spells is None:
        print('%s: GL never drew the %s view' % (label, view))
        return False
    print('%s: software spells (start, ms, cells built) %s' % (label, [(t, n, len(c)) for t, n, c in spells]))
    ok = True
    seen = set()
    for t, length, cells in spells:
        again = cells & seen
        if not cells or again:
            print('%s: the software renderer stood in at %d ms for %d ms, %s' %
                  (label, t, length, 'built again %s' % sorted(again) if again else 'no mesh built'))
            ok = False
        seen |= cells
    if spells and spells[-1][0] + spells[-1][1] >= end:
        print('%s: the software renderer drew on to the end' % label)
        ok = False
    return ok
