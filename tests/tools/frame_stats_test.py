"""tools/frame_stats.py on a small file whose figures are worked out by hand."""
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("AME_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(SOURCE, "tools", "frame_stats.py")
FIXTURE = os.path.join(SOURCE, "tests", "app", "data", "frame_stats_small.txt")


def run(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


class FrameStatsScriptTest(unittest.TestCase):
    def test_whole_file(self):
        # Intervals 16 40 16 17 16 30 16 22 16 17 ms: five of 16, two of 17, 22, 30, 40.
        code, out, err = run(FIXTURE, "--json")
        self.assertEqual(code, 0, err)
        s = json.loads(out)
        self.assertEqual(s["frames"], 11)
        self.assertEqual(s["intervals"], 10)
        self.assertEqual((s["p50_ms"], s["p99_ms"], s["p99.9_ms"], s["max_ms"]), (16.0, 40.0, 40.0, 40.0))
        self.assertEqual((s["over_20_ms"], s["over_25_ms"]), (3, 2))

    def test_from_the_first_frame_of_a_screen_with_causes(self):
        # From the frame that loaded "Ame": 16 17 16 30 16 22 16 17; the 40 ms before it is left out.
        code, out, err = run(FIXTURE, "--from-screen", "Ame", "--json")
        self.assertEqual(code, 0, err)
        s = json.loads(out)
        self.assertEqual(s["intervals"], 8)
        self.assertEqual((s["p50_ms"], s["p99_ms"], s["max_ms"]), (16.0, 30.0, 30.0))
        self.assertEqual((s["over_20_ms"], s["over_25_ms"]), (2, 1))
        self.assertEqual([(f["interval_ms"], f["events"]) for f in s["long_frames"]],
                         [(30.0, ["save=1"]), (22.0, ["load=Shop", "prepare=3", "resample=1"])])

    def test_table_names_the_long_frames(self):
        code, out, err = run(FIXTURE, "--from-screen", "Ame", "--over", "25")
        self.assertEqual(code, 0, err)
        self.assertIn("| 16.00 ms | 30.00 ms | 30.00 ms | 30.00 ms | 2 | 1 |", out)
        self.assertIn("| 0.135 | 30.00 ms | 0.45 ms | save=1 |", out)
        self.assertNotIn("load=Shop", out)

    def test_bad_files_are_named_and_refused(self):
        cases = {
            "no header": "0.0 1.0 -\n",
            "short line": "# ame frame-stats 1\n0.0 1.0\n",
            "not a number": "# ame frame-stats 1\n0.0 x -\n",
            "time going back": "# ame frame-stats 1\n0.5 1.0 -\n0.2 1.0 -\n",
            "other version": "# ame frame-stats 2\n0.0 1.0 -\n",
        }
        for name, text in cases.items():
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
                f.write(text)
            code, out, err = run(f.name)
            os.unlink(f.name)
            self.assertEqual(code, 2, name)
            self.assertIn(f.name, err)
        code, _, err = run(FIXTURE, "--from-screen", "Story")
        self.assertEqual(code, 2)
        self.assertIn("no frame loaded screen 'Story'", err)


if __name__ == "__main__":
    unittest.main()
