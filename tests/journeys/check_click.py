#!/usr/bin/env python3
"""The check of the input click journey: the two keys pressed while the
keyword was full each queued the key-click prompt (a prompt without text),
and each click's WAV (OUTDIR/audio) holds a short sound, not silence.

    check_click.py OUTDIR   (OUTDIR/journal.jsonl, OUTDIR/audio)
"""
import json
import os
import struct
import sys
import wave

CLICKS = 2
LONGEST_CLICK_MS = 200  # a click, not a spoken phrase
LOUDEST_SILENCE = 1000  # a sample above this is sound


def sound_ms(path):
    with wave.open(path, "rb") as w:
        rate, n = w.getframerate(), w.getnframes()
        frames = w.readframes(n)
        if w.getsampwidth() != 2:
            return None, "not 16-bit"
    samples = struct.unpack(f"<{len(frames) // 2}h", frames)
    loud = [i for i, s in enumerate(samples) if abs(s) > LOUDEST_SILENCE]
    if not loud:
        return 0, "silent"
    return (loud[-1] - loud[0] + 1) * 1000 // (rate * w.getnchannels()), "ok"


def main(out):
    wavs = []
    with open(f"{out}/journal.jsonl", encoding="utf-8") as journal:
        for line in journal:
            event = json.loads(line)
            if event.get("kind") == "prompt":
                if event.get("text"):
                    print(f"input click: a spoken prompt {event['text']!r}", file=sys.stderr)
                    return 1
                wavs.append(event.get("wav", ""))
    print(f"input click: prompts with the WAVs {wavs}")
    if len(wavs) != CLICKS:
        print(f"input click: {len(wavs)} prompts, not {CLICKS}", file=sys.stderr)
        return 1
    for name in wavs:
        if not name:
            print("input click: a click prompt went to no WAV file", file=sys.stderr)
            return 1
        ms, why = sound_ms(os.path.join(out, "audio", name))
        print(f"input click: {name}: {ms} ms of sound ({why})")
        if not ms or ms > LONGEST_CLICK_MS:
            print(f"input click: {name} is no click", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
