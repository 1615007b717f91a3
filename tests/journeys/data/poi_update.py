#!/usr/bin/env python3
"""Writes a newer Sha Tin extract for the POI update table: the library node
2641851332 renamed from 瀝源公共圖書館 (Lek Yuen Public Library) to 瀝源社區圖書館
(Lek Yuen Community Library), and the library way holding 沙田公共圖書館 (Sha
Tin Public Library) no longer a library (its amenity and names gone, the
building stays).

    poi_update.py IN.osm.bz2 OUT.osm
"""
import sys

from osm_extract import read_extract

RENAMED = '<node id="2641851332"'
OLD, NEW = '瀝源公共圖書館', '瀝源社區圖書館'
OLD_EN, NEW_EN = 'Lek Yuen Public Library', 'Lek Yuen Community Library'
REMOVED_NAME = '<tag k="name:zh" v="沙田公共圖書館"/>'
DROPPED_KEYS = ('amenity', 'name', 'name:en', 'name:zh')


def element(text, at, closing):
    start = text.rfind('\n <', 0, at) + 1
    end = text.find(closing, at)
    return start, end + len(closing)


def main():
    extract = read_extract(__doc__)
    if extract is None:
        return 2
    text, out = extract
    at = text.find(RENAMED)
    if at < 0 or OLD not in text[at:text.find('</node>', at)]:
        print(f'{sys.argv[1]}: node 2641851332 is not as expected', file=sys.stderr)
        return 1
    start, end = element(text, at + 1, '</node>')
    node = text[start:end].replace(OLD, NEW).replace(OLD_EN, NEW_EN)
    text = text[:start] + node + text[end:]
    at = text.find(REMOVED_NAME)
    if at < 0:
        print(f'{sys.argv[1]}: no way named 沙田公共圖書館', file=sys.stderr)
        return 1
    start, end = element(text, at, '</way>')
    lines = text[start:end].split('\n')
    kept = [l for l in lines if not any(l.strip().startswith(f'<tag k="{k}" ') for k in DROPPED_KEYS)]
    text = text[:start] + '\n'.join(kept) + text[end:]
    with open(out, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
