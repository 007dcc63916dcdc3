#!/usr/bin/env python3
"""Measures rendered music: length, sample peak, RMS, loudness two ways, how the track
ends, and for loops the seam. Not part of the build (kept out of the recipes' folder so a
change here renders nothing again).

  python3 -B tools/measure.py build/data/assets/music/*.ogg

  LUFS     gated integrated loudness (music.py, the figure the recipes level to)
  ungated  the sounds' helper figure (loudness.inc: K-weighting, plain mean square)
  end      left-channel level (dB) of each of the last ten seconds: a fade falls steadily
  seam     loops only: the jump from the last sample to the first, against the largest
           sample-to-sample steps within 10 ms either side of the seam and in the whole
           file (a click would stand far above both), and the level just before the end
           against just after the start
"""
import array
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import music  # noqa: E402


def decode(path):
    raw = subprocess.run(['sox', '-V1', path, '-t', 'f32', '-c', '2', '-'], check=True,
                         capture_output=True).stdout
    a = array.array('f')
    a.frombytes(raw)
    return a[0::2], a[1::2]


def db(x):
    return 20 * math.log10(x) if x > 0 else -200.0


def rms(ch, i, j):
    seg = ch[i:j]
    return math.sqrt(sum(map(float.__mul__, seg, seg)) / max(1, len(seg)))


def ungated(path):
    out = subprocess.run(['sox', '-V1', path, '-n'] + music._KW + ['stats'], check=True,
                         capture_output=True, text=True).stderr
    for line in out.splitlines():
        if line.startswith('RMS lev dB'):
            vals = [float(v) for v in line.split()[4:]] or [float(line.split()[3])]
            return -0.691 + 10 * math.log10(sum(10 ** (v / 10) for v in vals))
    return float('nan')


def main(paths):
    rate = music.RATE
    print(f'{"file":<18}{"length":>8}{"peak":>8}{"RMS":>8}{"LUFS":>8}{"ungated":>9}'
          '  end: level each second of the last 10')
    for path in paths:
        name = os.path.basename(path)
        left, right = decode(path)
        n = len(left)
        peak = max(max(left), -min(left), max(right), -min(right))
        total = math.sqrt((rms(left, 0, n) ** 2 + rms(right, 0, n) ** 2) / 2)
        lufs, _ = music.loudness(path)
        end = ' '.join(f'{db(rms(left, n - (k + 1) * rate, n - k * rate)):.0f}'
                       for k in reversed(range(10)))
        print(f'{name:<18}{n / rate:8.2f}{db(peak):8.2f}{db(total):8.2f}{lufs:8.2f}'
              f'{ungated(path):9.2f}  {end}')
        if name.startswith('novel'):
            for label, ch in (('L', left), ('R', right)):
                steps = max(abs(ch[i + 1] - ch[i]) for i in range(n - 1))
                around = list(range(n - 480, n - 1)) + list(range(480))  # 10 ms each side
                near = max(abs(ch[i + 1] - ch[i]) for i in around)
                jump = abs(ch[0] - ch[n - 1])
                before = db(rms(ch, n - rate // 10, n))
                after = db(rms(ch, 0, rate // 10))
                print(f'    seam {label}: jump {jump:.5f}; largest step within 10 ms of it '
                      f'{near:.5f}, in the file {steps:.5f}; level last 0.1 s {before:.1f} dB, '
                      f'first {after:.1f} dB')


if __name__ == '__main__':
    main(sys.argv[1:])
