#!/usr/bin/env python3
"""Writes every generated file from its source: the C++ tables (src/upgrades/ladder_tables.inc,
src/story/episode_locks.inc) from the JSON tables, and the screens Ame, G2, Story and Ame2.
    python3 tools/screens/generate.py           write them
    python3 tools/screens/generate.py --check   write nothing; list what a run would change
                                                 (exit 1 if anything), as the test command does"""
import filecmp
import os
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE))
import tables  # noqa: E402

GENERATORS = ["stage_one.py", "stage_two.py", "story.py"]
SCREENS = ["Ame", "G2", "Story", "Ame2"]


def generate(out_root):
    """Writes everything under out_root, laid out as in the repository."""
    (out_root / "screens").mkdir(parents=True, exist_ok=True)
    (out_root / "src/upgrades").mkdir(parents=True, exist_ok=True)
    (out_root / "src/story").mkdir(parents=True, exist_ok=True)
    tables.write_cpp(out_root)
    env = dict(os.environ, AME_SCREENS_OUT=str(out_root / "screens"))
    for g in GENERATORS:
        subprocess.run([sys.executable, str(HERE / g)], check=True, env=env)


def outputs():
    return [tables.LADDERS_INC, tables.EPISODES_INC] + [f"screens/{s}.json" for s in SCREENS]


def main():
    if "--check" not in sys.argv[1:]:
        generate(ROOT)
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        generate(pathlib.Path(tmp))
        stale = [p for p in outputs()
                 if not (ROOT / p).exists() or not filecmp.cmp(ROOT / p, pathlib.Path(tmp) / p, shallow=False)]
    for p in stale:
        print(f"{p}: differs from what its generator writes; run python3 tools/screens/generate.py and commit it")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
