#!/usr/bin/env python3
"""Checks the screenshot hot-spot journey: the two taps on the hot spot wrote
the screenshots 0.bmp and 1.bmp into the unit's data folder (the device copy
beside the run's output folders), each a 24-bit BMP of the 800 x 480 screen.

usage: check_screenshot_hotspot.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey_check  # noqa: E402


def find(root, name):
    for folder, _, files in os.walk(root):
        if name in files:
            return os.path.join(folder, name)
    return None


def main():
    run = journey_check.run_folder(__doc__)
    if run is None:
        sys.exit(2)
    device = os.path.join(os.path.dirname(os.path.dirname(run)), 'device')
    ok = True
    for name in ('0.bmp', '1.bmp'):
        path = find(device, name)
        if path is None:
            print('no screenshot %s under %s' % (name, device), file=sys.stderr)
            ok = False
            continue
        with open(path, 'rb') as f:
            head = f.read(54)
        if len(head) < 54 or head[:2] != b'BM':
            print('%s is not a BMP' % path, file=sys.stderr)
            ok = False
            continue
        width, height = struct.unpack('<ii', head[18:26])
        bits = struct.unpack('<H', head[28:30])[0]
        if (width, abs(height), bits) != (800, 480, 24):
            print('%s is %d x %d at %d bits' % (path, width, height, bits), file=sys.stderr)
            ok = False
    if find(device, '2.bmp') is not None:
        print('a third screenshot was written', file=sys.stderr)
        ok = False
    sys.exit(0 if ok else 1)


if __name__ == '__main__':
    main()
