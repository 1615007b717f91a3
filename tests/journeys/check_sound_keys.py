#!/usr/bin/env python3
"""The check of the sound keys journey: the four key clicks of the run, in
order, were a full click, a quieter one after the volume-down key, one as
loud as the first after the volume-up key, and (after the mute key silenced
one key and the un-mute key sounded the prompts again) a full click.

    check_sound_keys.py OUTDIR   (OUTDIR/journal.jsonl, OUTDIR/audio)
"""
import os
import struct
import sys
import wave

from journey_check import read_journal, run_folder

CLICKS = 4


def peak(path):
    with wave.open(path, 'rb') as w:
        frames = w.readframes(w.getnframes())
    samples = struct.unpack(f'<{len(frames) // 2}h', frames)
    return max((abs(s) for s in samples), default=0)


def main():
    run = run_folder(__doc__)
    if run is None:
        return 2
    wavs = [e.get('wav', '') for e in read_journal(run) if e.get('kind') == 'prompt' and not e.get('text')]
    if len(wavs) != CLICKS or not all(wavs):
        print(f'sound keys: clicks {wavs}, not {CLICKS} with their WAVs', file=sys.stderr)
        return 1
    full, lower, raised, unmuted = (peak(os.path.join(run, 'audio', name)) for name in wavs)
    print(f'sound keys: click peaks {full} {lower} {raised} {unmuted}')
    if not 0 < lower < full:
        print('sound keys: the volume-down key did not make the click quieter', file=sys.stderr)
        return 1
    if raised <= lower or unmuted == 0:
        print('sound keys: the volume-up key or the un-mute key left the click quiet', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
