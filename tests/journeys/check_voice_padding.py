#!/usr/bin/env python3
"""The check of a journey run with the prompts padded in front (padding 22):
each prompt's WAV begins with two blocks of 10,240 bytes of silence, and
speech follows them.

    check_voice_padding.py OUTDIR   (OUTDIR/journal.jsonl, OUTDIR/audio/*.wav)
"""
import json
import struct
import sys
import wave

PADDING_BYTES = 2 * 10240
SPEECH_LEVEL = 300  # a sample beyond this is speech, not silence


def main(out):
    prompts = []
    with open(f"{out}/journal.jsonl", encoding="utf-8") as journal:
        for line in journal:
            event = json.loads(line)
            if event.get("kind") == "prompt":
                prompts.append(event)
    if not prompts:
        print("voice padding: no prompt in the journal", file=sys.stderr)
        return 1
    faults = 0
    for p in prompts:
        name = p.get("wav", "")
        try:
            with wave.open(f"{out}/audio/{name}", "rb") as w:
                if w.getsampwidth() != 2 or w.getnchannels() != 1:
                    raise wave.Error("not 16-bit mono")
                frames = w.readframes(w.getnframes())
        except (OSError, wave.Error) as e:
            print(f"voice padding: {name} of {p.get('text')}: {e}", file=sys.stderr)
            faults += 1
            continue
        samples = struct.unpack(f"<{len(frames) // 2}h", frames)
        front = next((i for i, s in enumerate(samples) if s != 0), len(samples)) * 2
        loud = sum(1 for s in samples[PADDING_BYTES // 2:] if abs(s) > SPEECH_LEVEL)
        print(f"voice padding: {name} ({p.get('text')}): {front} bytes of silence in front, "
              f"{loud} loud samples after it")
        if front < PADDING_BYTES or loud == 0:
            print(f"voice padding: {name}: expected {PADDING_BYTES} bytes of silence, then speech",
                  file=sys.stderr)
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
