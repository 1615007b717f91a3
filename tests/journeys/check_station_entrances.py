#!/usr/bin/env python3
"""The check of the station entrances journey: the result browse page draws a
numbered marker on the map for every row of the list page it shows, each of
them whole inside the map beside the list and under the top bar, and the
outline of the area of the station and its entrances.

The snaps: "browse.png" (first page: the station as the chosen row, in the
chosen marker's colour, and four entrances) and "second_page.png" (the fifth
entrance alone, no row chosen). A marker is a disc of its colour in a white
frame; one laid over another keeps its frame, so each disc's colour is one
patch of its own.

The rows' texts are white on their dark plates ("entrance.png"), and the code
tip's layout ("code_tip.png"), which hides the list, shows none of them over
the map: the text of the last row, drawn in white in the entrance snap, is not
there again.

    check_station_entrances.py OUTDIR
"""
import os
import sys

from journey_check import read_png, run_folder

MAP = (0, 60, 500, 480)        # the map beside the list and under the top bar
MARKER = (0x00, 0x30, 0xA0)    # a row's marker
CHOSEN = (0xE0, 0x20, 0x60)    # the chosen row's marker
SMALLEST_PATCH = 100           # a marker half hidden under another still shows this much
AREA_OUTLINE = (0x30, 0x80, 0xD0)
FEWEST_OUTLINE_PIXELS = 60     # the outline round the entrances, two pixels wide
EXPECTED = {'browse.png': (4, 1), 'second_page.png': (1, 0)}
ROW_TEXT = (540, 62, 790, 60)  # the labels of the first row (x0, y0, x1, height of a row)
ROWS = 5
TEXT = (0xFF, 0xFF, 0xFF)
FEWEST_TEXT_PIXELS = 200       # a row's two lines of white text


def as_screen(rgb):
    """The colour as the 16-bit screen holds it."""
    return rgb[0] >> 3, rgb[1] >> 2, rgb[2] >> 3


def patches(rows, colour):
    """The bounding boxes (x0, y0, x1, y1) of the patches of one colour large
    enough to be a marker, anywhere on the screen."""
    want = as_screen(colour)
    height, width = len(rows), len(rows[0])
    seen = [[False] * width for _ in range(height)]
    found = []
    for y in range(height):
        for x in range(width):
            if seen[y][x] or as_screen(rows[y][x]) != want:
                continue
            seen[y][x] = True
            todo, count, box = [(x, y)], 0, [x, y, x, y]
            while todo:
                px, py = todo.pop()
                count += 1
                box = [min(box[0], px), min(box[1], py), max(box[2], px), max(box[3], py)]
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < width and 0 <= ny < height and not seen[ny][nx] \
                            and as_screen(rows[ny][nx]) == want:
                        seen[ny][nx] = True
                        todo.append((nx, ny))
            if count >= SMALLEST_PATCH:
                found.append(tuple(box))
    return found


def inside_map(box):
    return MAP[0] < box[0] and box[2] < MAP[2] - 1 and MAP[1] < box[1] and box[3] < MAP[3] - 1


def text_pixels(rows, row):
    """The pixels of the text colour in the labels of one row."""
    x0, y0, x1, height = ROW_TEXT
    top = y0 + row * height
    return [(x, y) for y in range(top, top + height) for x in range(x0, x1)
            if as_screen(rows[y][x]) == as_screen(TEXT)]


def check_row_texts(run):
    """True after printing a fault: a row without its white text, or the last
    row's text over the map of the code tip's layout."""
    _, _, shown = read_png(os.path.join(run, 'entrance.png'))
    _, _, tip = read_png(os.path.join(run, 'code_tip.png'))
    failed = False
    for row in range(ROWS):
        count = len(text_pixels(shown, row))
        if count < FEWEST_TEXT_PIXELS:
            print(f'entrance.png: row {row + 1} has {count} pixels of white text', file=sys.stderr)
            failed = True
    last = text_pixels(shown, ROWS - 1)
    again = sum(1 for x, y in last if as_screen(tip[y][x]) == as_screen(TEXT))
    if last and again * 2 >= len(last):
        print(f"code_tip.png: the last row's text shows over the map ({again} of its {len(last)} pixels)",
              file=sys.stderr)
        failed = True
    return failed


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    failed = False
    for snap, (rows_expected, chosen_expected) in EXPECTED.items():
        _, _, rows = read_png(os.path.join(run, snap))
        for colour, expected, what in ((MARKER, rows_expected, 'row markers'),
                                       (CHOSEN, chosen_expected, 'chosen markers')):
            # The list's badges beside the map share the colour: only the map counts.
            on_map = [b for b in patches(rows, colour) if b[0] < MAP[2]]
            whole = [b for b in on_map if inside_map(b)]
            if len(whole) != expected or len(on_map) != expected:
                print(f'{snap}: {len(whole)} {what} whole inside the map, {len(on_map)} on it, '
                      f'expected {expected}: {on_map}', file=sys.stderr)
                failed = True
        outline = sum(1 for y in range(MAP[1], MAP[3]) for x in range(MAP[0], MAP[2])
                      if as_screen(rows[y][x]) == as_screen(AREA_OUTLINE))
        if outline < FEWEST_OUTLINE_PIXELS:
            print(f'{snap}: the area is not outlined on the map ({outline} pixels of its outline)',
                  file=sys.stderr)
            failed = True
    failed = check_row_texts(run) or failed
    if failed:
        return 1
    print('station entrances: every row of the shown list page has its marker whole on the map, '
          "and the area is outlined; the rows' white texts stand in the list alone")
    return 0


if __name__ == '__main__':
    sys.exit(main())
