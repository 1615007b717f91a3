#!/usr/bin/env python3
"""The check of the head-unit mute journey: the head unit's audio (the
service `extcmd audio`, its output beside the run's folder as
OUTDIR.service-1.log) was muted once a prompt was queued and unmuted after
it had sounded (not only when the run ended), and it is not muted at the
end of the run.

    check_head_unit_mute.py OUTDIR   (OUTDIR/journal.jsonl, OUTDIR.service-1.log)
"""
import json
import sys

SHORTEST_PROMPT_MS = 200  # "返航" is spoken for more than this
LONGEST_MUTE_MS = 3000  # and for well under this: the run goes on 5 s after it


def main(out):
    prompts = []
    with open(f"{out}/journal.jsonl", encoding="utf-8") as journal:
        for line in journal:
            event = json.loads(line)
            if event.get("kind") == "prompt":
                prompts.append(event.get("text"))
    if not prompts:
        print("head-unit mute: no prompt in the journal", file=sys.stderr)
        return 1
    with open(f"{out}.service-1.log", encoding="utf-8") as log:
        lines = [l.split() for l in log.read().splitlines()]
    print(f"head-unit mute: prompts {prompts}; the head unit heard {[' '.join(l) for l in lines]}")
    changes = [(l[0], int(l[1])) for l in lines if len(l) == 2 and l[0] in ("mute", "unmute")]
    if not changes or changes[0][0] != "mute":
        print("head-unit mute: the head unit was never muted for the prompt", file=sys.stderr)
        return 1
    pairs = list(zip(changes[0::2], changes[1::2]))
    if len(changes) % 2 or any(a[0] != "mute" or b[0] != "unmute" for a, b in pairs):
        print("head-unit mute: a mute without its unmute", file=sys.stderr)
        return 1
    if not any(b[1] - a[1] >= SHORTEST_PROMPT_MS for a, b in pairs):
        print(f"head-unit mute: muted for less than {SHORTEST_PROMPT_MS} ms: the prompt still sounded",
              file=sys.stderr)
        return 1
    if any(b[1] - a[1] > LONGEST_MUTE_MS for a, b in pairs):
        print(f"head-unit mute: muted for more than {LONGEST_MUTE_MS} ms: the end of the prompt was not told",
              file=sys.stderr)
        return 1
    if ["not", "muted", "at", "the", "end"] not in lines:
        print("head-unit mute: the head unit is still muted at the end", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1].rstrip("/")))
