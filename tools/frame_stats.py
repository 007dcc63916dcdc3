#!/usr/bin/env python3
"""Frame intervals from `ame --frame-stats FILE`.

    tools/frame_stats.py FILE [--from-screen Ame] [--over 20] [--json]

Reads the file the game writes (one line a presented frame: its time, the frame's own
work, and what it did besides drawing; see src/app/frame_stats.h) and prints the
intervals between presents: count, p50, p99, p99.9 and max in milliseconds, how many are
over 20 ms and over 25 ms, and each interval over --over ms with the events of the frame
that ended it. Percentiles are nearest-rank: the smallest interval that at least that
share of the intervals does not exceed. With --from-screen NAME only the intervals after
the first present that loaded that screen count (the start-up before it is left out).
"""
import argparse
import json
import math
import sys


class FormatError(Exception):
    pass


def read_frames(lines):
    """[(present_s, work_ms, [events])] from the file's lines."""
    frames = []
    saw_header = False
    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        if not line:
            continue
        if line.startswith("#"):
            if line.startswith("# ame frame-stats"):
                if line.split()[-1] != "1":
                    raise FormatError(f"line {number}: unknown frame-stats version {line.split()[-1]!r}")
                saw_header = True
            continue
        if not saw_header:
            raise FormatError(f"line {number}: not a frame-stats file (no '# ame frame-stats 1' first)")
        words = line.split()
        if len(words) < 3:
            raise FormatError(f"line {number}: expected 'present_s work_ms events', found {line!r}")
        try:
            present, work = float(words[0]), float(words[1])
        except ValueError:
            raise FormatError(f"line {number}: times must be numbers, found {line!r}") from None
        if frames and present < frames[-1][0]:
            raise FormatError(f"line {number}: present time {present} goes back from {frames[-1][0]}")
        events = [] if words[2:] == ["-"] else words[2:]
        frames.append((present, work, events))
    if not saw_header:
        raise FormatError("not a frame-stats file (no '# ame frame-stats 1' line)")
    return frames


def percentile(sorted_values, share):
    if not sorted_values:
        return float("nan")
    rank = max(1, math.ceil(round(share * len(sorted_values), 9)))
    return round(sorted_values[rank - 1], 3)


def summarise(frames, from_screen=None, over_ms=20.0):
    start = 0
    if from_screen is not None:
        start = next((i for i, f in enumerate(frames) if f"load={from_screen}" in f[2]), None)
        if start is None:
            raise FormatError(f"no frame loaded screen {from_screen!r}")
    kept = frames[start:]
    intervals = []  # (ms, index of the frame that ended it)
    for i in range(1, len(kept)):
        intervals.append(((kept[i][0] - kept[i - 1][0]) * 1000.0, i))
    values = sorted(ms for ms, _ in intervals)
    long_frames = [
        {"at_s": round(kept[i][0], 6), "interval_ms": round(ms, 3), "work_ms": kept[i][1],
         "events": kept[i][2]}
        for ms, i in intervals if ms > over_ms
    ]
    return {
        "frames": len(kept),
        "intervals": len(values),
        "seconds": round(kept[-1][0] - kept[0][0], 3) if kept else 0.0,
        "p50_ms": percentile(values, 0.50),
        "p99_ms": percentile(values, 0.99),
        "p99.9_ms": percentile(values, 0.999),
        "max_ms": round(values[-1], 3) if values else float("nan"),
        "over_20_ms": sum(1 for v in values if v > 20.0),
        "over_25_ms": sum(1 for v in values if v > 25.0),
        "over_ms": over_ms,
        "long_frames": long_frames,
    }


def print_table(s, out):
    out.write(f"{s['intervals']} intervals over {s['seconds']} s\n\n")
    out.write("| p50 | p99 | p99.9 | max | over 20 ms | over 25 ms |\n|---|---|---|---|---|---|\n")
    out.write(f"| {s['p50_ms']:.2f} ms | {s['p99_ms']:.2f} ms | {s['p99.9_ms']:.2f} ms | {s['max_ms']:.2f} ms "
              f"| {s['over_20_ms']} | {s['over_25_ms']} |\n")
    if s["long_frames"]:
        out.write(f"\nframes over {s['over_ms']:g} ms:\n\n| at (s) | interval | own work | events |\n|---|---|---|---|\n")
        for f in s["long_frames"]:
            events = " ".join(f["events"]) or "-"
            out.write(f"| {f['at_s']:.3f} | {f['interval_ms']:.2f} ms | {f['work_ms']:.2f} ms | {events} |\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--from-screen", help="count only from the first frame that loaded this screen")
    parser.add_argument("--over", type=float, default=20.0, help="list intervals longer than this (ms)")
    parser.add_argument("--json", action="store_true", help="print the figures as JSON")
    args = parser.parse_args(argv)
    try:
        with open(args.file, encoding="utf-8") as f:
            frames = read_frames(f)
        s = summarise(frames, args.from_screen, args.over)
    except (OSError, FormatError) as e:
        sys.stderr.write(f"frame_stats: {args.file}: {e}\n")
        return 2
    if args.json:
        json.dump(s, sys.stdout, indent=1)
        sys.stdout.write("\n")
    else:
        print_table(s, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
