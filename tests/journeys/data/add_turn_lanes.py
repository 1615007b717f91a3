#!/usr/bin/env python3
"""Writes an OpenStreetMap extract with a turn:lanes tag given to one way.

The shared extracts carry no turn:lanes; the lanes journeys compile a copy of
one in which a way of a real junction has its lanes' arrows, as a mapper
would tag them.

usage: add_turn_lanes.py IN.osm[.bz2] OUT.osm WAY_ID VALUE
"""
import bz2
import sys
import xml.etree.ElementTree as ET


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    source, target, way_id, value = argv[1:]
    opener = bz2.open if source.endswith('.bz2') else open
    with opener(source, 'rb') as f:
        tree = ET.parse(f)
    root = tree.getroot()
    for way in root.iter('way'):
        if way.get('id') != way_id:
            continue
        for tag in way.findall('tag'):
            if tag.get('k') == 'turn:lanes':
                way.remove(tag)
        ET.SubElement(way, 'tag', {'k': 'turn:lanes', 'v': value})
        tree.write(target, encoding='utf-8', xml_declaration=True)
        return 0
    sys.stderr.write('no way %s in %s\n' % (way_id, source))
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
