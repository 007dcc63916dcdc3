#!/usr/bin/env python3
"""Ame's small score kit: the tracks are written with it, it writes them as MIDI, and it
measures the rendered audio so every track plays at the same loudness.

  python3 -B music.py midi PIECE OUT.mid   write PIECE.py's score as a MIDI file and print
                                           what the render needs (shell assignments)
  python3 -B music.py loudness FILE.wav    gated loudness (LUFS) and sample peak (dBFS)

A piece is a module beside this file with compose() returning a Piece. Melodies are
written as text, one token a note:

  C5:2  a note and its length in beats (a quarter is 1; 1.5, 0.5, 1/3 also work);
        without a length the previous one is used
  r:1   a rest          C4+E4+G4:2  notes struck together
  marks after the length: > accent, . short, ~ a scoop up into the note (pitch bend)
  |     a bar line: each bar is checked to fill exactly one bar

Chords are written as symbols (Fmaj7, Dm7, Bb/D, C7sus4, Am9, E5) and voiced near the
previous voicing, so the parts move smoothly without the score naming every note.
"""
import array
import importlib
import math
import os
import random
import re
import struct
import subprocess
import sys

PPQ = 480
RATE = 48000
_PC = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def pitch(name):
    """'C4' is 60 (middle C), 'F#3' 54, 'Bb5' 82."""
    m = re.fullmatch(r'([A-G])([#b]?)(-?\d)', name)
    if not m:
        raise ValueError(f'not a note: {name!r}')
    return _PC[m[1]] + {'#': 1, 'b': -1, '': 0}[m[2]] + 12 * (int(m[3]) + 1)


def pc(name):
    m = re.fullmatch(r'([A-G])([#b]?)', name)
    if not m:
        raise ValueError(f'not a pitch class: {name!r}')
    return (_PC[m[1]] + {'#': 1, 'b': -1, '': 0}[m[2]]) % 12


# Chord qualities as intervals above the root, in the order a voicing stacks them.
QUALITIES = {
    '': (0, 4, 7), 'm': (0, 3, 7), '5': (0, 7), 'maj7': (0, 4, 7, 11), 'm7': (0, 3, 7, 10),
    '7': (0, 4, 7, 10), 'sus2': (0, 2, 7), 'sus4': (0, 5, 7), '7sus4': (0, 5, 7, 10),
    'add9': (0, 4, 7, 2), 'madd9': (0, 3, 7, 2), 'maj9': (0, 4, 7, 11, 2), 'm9': (0, 3, 7, 10, 2),
    '9': (0, 4, 7, 10, 2), '6': (0, 4, 7, 9), 'm6': (0, 3, 7, 9), 'dim': (0, 3, 6),
    'm7b5': (0, 3, 6, 10), 'aug': (0, 4, 8), 'maj7#11': (0, 4, 7, 11, 6), '6/9': (0, 4, 7, 9, 2),
}


class Chord:
    def __init__(self, symbol):
        m = re.fullmatch(r'([A-G][#b]?)([^/]*)(?:/([A-G][#b]?))?', symbol)
        if not m or m[2] not in QUALITIES:
            raise ValueError(f'not a chord: {symbol!r}')
        self.symbol = symbol
        self.root = pc(m[1])
        self.tones = [(self.root + i) % 12 for i in QUALITIES[m[2]]]
        self.bass = pc(m[3]) if m[3] else self.root

    def __repr__(self):
        return self.symbol


def _above(p, target_pc):
    """The lowest pitch above p with the pitch class target_pc."""
    q = p + 1
    while q % 12 != target_pc:
        q += 1
    return q


def _at_least(p, target_pc):
    return p if p % 12 == target_pc else _above(p, target_pc)


class Voicer:
    """Voices chords in a register, each near the one before (smooth inner parts)."""

    def __init__(self, low, high, n=None):
        self.low, self.high, self.n, self.prev = pitch(low), pitch(high), n, None

    def __call__(self, ch):
        n = self.n or len(ch.tones)
        options = []
        for k in range(len(ch.tones)):
            order = ch.tones[k:] + ch.tones[:k]
            start = _at_least(self.low, order[0])
            while True:
                v = [start]
                for i in range(1, n):
                    v.append(_above(v[-1], order[i % len(order)]))
                if v[-1] > self.high:
                    break
                options.append(v)
                start += 12
        if not options:
            raise ValueError(f'{ch} does not fit between {self.low} and {self.high}')
        if self.prev is None:
            centre = (self.low + self.high) / 2
            best = min(options, key=lambda v: abs(sum(v) / len(v) - centre))
        else:
            prev = self.prev

            def cost(v):
                if len(v) == len(prev):
                    return sum(abs(a - b) for a, b in zip(v, prev))
                return abs(sum(v) / len(v) - sum(prev) / len(prev)) * len(v)
            best = min(options, key=cost)
        self.prev = best
        return list(best)


def bass_note(ch, low='E1', high='E3'):
    """The chord's bass (or root) in a bass register, as low as it fits."""
    p = _at_least(pitch(low), ch.bass)
    return p if p <= pitch(high) else p - 12


def progression(text, beats_per_bar):
    """'Fmaj7 | Am7 | Gm7 C7 |' as (start, beats, Chord); chords in a bar share it evenly
    unless written with lengths (C7:3 G7:1)."""
    out, at = [], 0.0
    for bar in [b.split() for b in text.split('|') if b.strip()]:
        lengths = [float(_frac(t.split(':')[1])) if ':' in t else None for t in bar]
        given = sum(x for x in lengths if x)
        free = [x for x in lengths if x is None]
        each = (beats_per_bar - given) / len(free) if free else 0
        for t, ln in zip(bar, lengths):
            beats = ln if ln else each
            out.append((at, beats, Chord(t.split(':')[0])))
            at += beats
        if abs(sum(ln or each for ln in lengths) - beats_per_bar) > 1e-6:
            raise ValueError(f'bar {bar} does not fill {beats_per_bar} beats')
    return out


def _frac(s):
    if '/' in s:
        a, b = s.split('/')
        return float(a) / float(b)
    return float(s)


_TOKEN = re.compile(r'([A-Ga-g#b0-9+\-]+|r)(?::([0-9./]+))?([>.~]*)')


def parse_line(text, beats_per_bar=None, pickup=0.0):
    """Melody text as a list of (start, beats, [pitches] or [], marks)."""
    out, at, dur, bar_start, bars = [], 0.0, 1.0, 0.0, 0
    for tok in text.split():
        if tok == '|':
            if beats_per_bar:
                want = beats_per_bar - (pickup if bars == 0 else 0)
                if abs(at - bar_start - want) > 1e-6:
                    raise ValueError(f'bar {bars + 1} of {text.split()[:3]}... holds '
                                     f'{at - bar_start} beats, not {want}')
            bar_start, bars = at, bars + 1
            continue
        m = _TOKEN.fullmatch(tok)
        if not m:
            raise ValueError(f'bad token {tok!r}')
        if m[2]:
            dur = _frac(m[2])
        notes = [] if m[1] == 'r' else [pitch(x) for x in m[1].split('+')]
        out.append((at, dur, notes, m[3]))
        at += dur
    return out, at


class Part:
    def __init__(self, piece, name, program, channel, volume=100, pan=0, reverb=40,
                 bank=0, vel=70, legato=0.95, jitter=0.01):
        self.piece, self.name, self.program, self.channel = piece, name, program, channel
        self.volume, self.pan, self.reverb, self.bank = volume, pan, reverb, bank
        self.vel, self.legato, self.jitter = vel, legato, jitter
        self.notes = []  # [start beat, beats, pitch, velocity]
        self.ctrl = []   # (beat, kind, a, b): ('cc', number, value) or ('bend', value, 0)
        self.expression(0, 127)

    def note(self, at, beats, p, vel=None):
        rng = self.piece.rng
        vel = self.vel if vel is None else vel
        vel = max(1, min(127, int(round(vel + rng.uniform(-4, 4)))))
        if at > 0:
            at = max(0.0, at + rng.uniform(-self.jitter, self.jitter))
        self.notes.append([at, beats, p, vel])

    def line(self, text, at, vel=None, octave=0, legato=None, check=True, pickup=0.0,
             transform=None):
        """Plays melody text from beat at; returns the beat where it ends. transform maps
        each pitch (e.g. diatonic(...) for a line in thirds)."""
        legato = self.legato if legato is None else legato
        vel = self.vel if vel is None else vel
        events, length = parse_line(text, self.piece.beats_per_bar if check else None, pickup)
        for start, beats, ps, marks in events:
            v = vel + (12 if '>' in marks else 0)
            held = beats * (0.45 if '.' in marks else legato)
            for p in ps:
                self.note(at + start, held, (transform(p) if transform else p) + 12 * octave, v)
            if '~' in marks and ps:
                t = at + start
                self.bend(t - 0.01, -3000)
                for k in range(1, 9):
                    self.bend(t + 0.03 * k, int(-3000 * (1 - k / 8)))
        return at + length

    def chord(self, at, beats, ps, vel=None, roll=0.0):
        for i, p in enumerate(sorted(ps)):
            self.note(at + i * roll, beats - i * roll, p, vel)

    def mono(self):
        """One note at a time, as a bass player plays: each note stops where the next starts."""
        self.notes.sort()
        for a, b in zip(self.notes, self.notes[1:]):
            a[1] = min(a[1], max(0.05, b[0] - a[0] - 0.02))

    def cc(self, at, number, value):
        self.ctrl.append((at, 'cc', number, int(max(0, min(127, value)))))

    def bend(self, at, value):
        self.ctrl.append((max(0.0, at), 'bend', int(value), 0))

    def pedal(self, at, until):
        """Sustain pedal down just after at, up just before until (a clean change)."""
        self.cc(at + 0.05, 64, 127)
        self.cc(until - 0.03, 64, 0)

    def expression(self, at, value):
        self.cc(at, 11, value)

    def swell(self, at, until, v0, v1, steps=16):
        """A smooth expression (CC11) ramp: crescendo or diminuendo."""
        for k in range(steps + 1):
            x = k / steps
            eased = 0.5 - 0.5 * math.cos(math.pi * x)
            self.expression(at + (until - at) * x, v0 + (v1 - v0) * eased)


class Piece:
    def __init__(self, title, key, tempo, beats_per_bar=4, seed=1, loop=False):
        self.title, self.key, self.beats_per_bar, self.loop = title, key, beats_per_bar, loop
        self.tempi = [(0.0, float(tempo))]
        self.rng = random.Random(seed)
        self.parts = []
        self.end = None    # beat where the music stops (the loop length for loops)
        self.tail = 0.0    # seconds of ringing after it (not for loops)
        self.fade = 0.0    # seconds of fade-out at the very end

    def part(self, name, program, **kw):
        channel = kw.pop('channel', None)
        if channel is None:
            used = {p.channel for p in self.parts}
            channel = next(c for c in range(16) if c != 9 and c not in used)
        p = Part(self, name, program, channel, **kw)
        self.parts.append(p)
        return p

    def bar(self, n):
        """Beat where bar n (counted from 1) starts."""
        return (n - 1) * self.beats_per_bar

    def rit(self, start, until, final_bpm, steps_per_beat=4):
        """A ritardando: the tempo eases from its value at start down to final_bpm."""
        if self.loop:
            raise ValueError('a loop keeps one tempo')
        bpm0 = self.bpm_at(start)
        n = int((until - start) * steps_per_beat)
        for k in range(n + 1):
            x = k / n
            self.tempi.append((start + (until - start) * x, bpm0 + (final_bpm - bpm0) * x))
        self.tempi.sort()

    def bpm_at(self, beat):
        bpm = self.tempi[0][1]
        for b, t in self.tempi:
            if b <= beat:
                bpm = t
        return bpm

    def seconds(self, beat):
        s, prev_b, prev_t = 0.0, 0.0, self.tempi[0][1]
        for b, t in self.tempi:
            if b >= beat:
                break
            s += (b - prev_b) * 60.0 / prev_t
            prev_b, prev_t = b, t
        return s + (beat - prev_b) * 60.0 / prev_t

    def finish(self, end, tail=0.0, fade=0.0):
        self.end, self.tail, self.fade = end, tail, fade

    # --- MIDI ---------------------------------------------------------------------------
    def write_midi(self, path):
        """Writes the piece as a standard MIDI file; it lasts until the end of the tail so
        the renderer lets the last notes ring out."""
        def ticks(beat):
            return int(round(beat * PPQ))
        tracks = []
        meta = []
        for b, bpm in self.tempi:
            us = int(round(60_000_000 / bpm))
            meta.append((ticks(b), 0, b'\xff\x51\x03' + us.to_bytes(3, 'big')))
        num = self.beats_per_bar
        meta.append((0, 0, bytes([0xff, 0x58, 0x04, num, 2, 24, 8])))
        last = self.end + self.tail * self.bpm_at(self.end) / 60
        tracks.append((meta, ticks(last)))
        for part in self.parts:
            ch = part.channel
            # the drum channel keeps its drum bank: program alone picks the kit
            ev = [] if ch == 9 else [(0, 0, bytes([0xb0 | ch, 0, part.bank]))]
            ev += [(0, 0, bytes([0xc0 | ch, part.program])),
                  (0, 0, bytes([0xb0 | ch, 7, part.volume])),
                  (0, 0, bytes([0xb0 | ch, 10, max(0, min(127, 64 + part.pan))])),
                  (0, 0, bytes([0xb0 | ch, 91, part.reverb])),
                  (0, 0, bytes([0xb0 | ch, 93, 0]))]
            for at, beats, p, vel in part.notes:
                t0 = ticks(at)
                t1 = max(t0 + 1, ticks(at + beats))
                ev.append((t0, 2, bytes([0x90 | ch, p, vel])))
                ev.append((t1, 1, bytes([0x80 | ch, p, 0])))
            for at, kind, a, b in part.ctrl:
                t = ticks(at)
                if kind == 'cc':
                    ev.append((t, 1 if a == 64 and b == 0 else 3, bytes([0xb0 | ch, a, b])))
                else:
                    v = max(0, min(16383, a + 8192))
                    ev.append((t, 3, bytes([0xe0 | ch, v & 0x7f, v >> 7])))
            tracks.append((ev, ticks(last)))
        with open(path, 'wb') as f:
            f.write(b'MThd' + struct.pack('>IHHH', 6, 1, len(tracks), PPQ))
            for ev, end in tracks:
                ev.sort(key=lambda e: (e[0], e[1]))
                data, now = bytearray(), 0
                for t, _, msg in ev:
                    data += _vlq(t - now) + msg
                    now = t
                data += _vlq(max(0, end - now)) + b'\xff\x2f\x00'
                f.write(b'MTrk' + struct.pack('>I', len(data)) + data)


def _vlq(n):
    out = [n & 0x7f]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7f))
        n >>= 7
    return bytes(reversed(out))


# --- helpers the pieces share ---------------------------------------------------------------
def arpeggio(part, prog, voicer, pattern, step, vel=None, bass=None, hold=1.0, accent=0):
    """Broken chords: pattern indexes the voicing (0 is the lowest note; 'b' is the bass
    from bass=(low, high)); each note lasts `hold` steps (rings under the next ones)."""
    for at, beats, ch in prog:
        v = voicer(ch)
        n = int(round(beats / step))
        for k in range(n):
            sym = pattern[k % len(pattern)]
            if sym == '-':
                continue
            if sym == 'b':
                p = bass_note(ch, *bass)
            else:  # past the top of the voicing: the same notes an octave up
                p = v[int(sym) % len(v)] + 12 * (int(sym) // len(v))
            vv = (part.vel if vel is None else vel) + (accent if k == 0 else 0)
            part.note(at + k * step, step * hold, p, vv)


def block(part, prog, voicer, vel=None, length=1.0, roll=0.0):
    """Each chord held for its length (times `length`)."""
    for at, beats, ch in prog:
        part.chord(at, beats * length, voicer(ch), vel, roll)


def bassline(part, prog, rhythm=None, low='E1', high='E3', vel=None, fifth=False):
    """The bass of each chord; rhythm lists (offset, beats) inside the chord's span."""
    for at, beats, ch in prog:
        p = bass_note(ch, low, high)
        for k, (off, ln) in enumerate(rhythm or [(0, beats)]):
            if off >= beats:
                continue
            q = p + 7 if fifth and k % 2 == 1 else p
            part.note(at + off, min(ln, beats - off), q, vel)


def diatonic(key, steps):
    """A pitch map moving each note `steps` degrees along the major scale of key (a pitch
    class name): -2 is a line a third below, 5 a sixth above. A note off the scale is
    read as the degree below it (F# in C as F: its third below is D)."""
    tonic, major = pc(key), (0, 2, 4, 5, 7, 9, 11)

    def move(p):
        q = p
        while (q - tonic) % 12 not in major:
            q -= 1
        octave, within = divmod(q - tonic, 12)
        o, i = divmod(octave * 7 + major.index(within) + steps, 7)
        return tonic + 12 * o + major[i]
    return move


def pedal_by_chord(part, prog):
    for at, beats, _ in prog:
        part.pedal(at, at + beats)


def shift(prog, beats):
    return [(at + beats, ln, ch) for at, ln, ch in prog]


# --- measuring -------------------------------------------------------------------------------
# K-weighting as its two biquads at 48 kHz (the shelf, then the high-pass).
_KW = ['biquad', '1.53512485958697', '-2.69169618940638', '1.19839281085285', '1',
       '-1.69065929318241', '0.73248077421585',
       'biquad', '1', '-2', '1', '1', '-1.99004745483398', '0.99007225036621']


def loudness(path):
    """Integrated loudness with the usual gates: 400 ms blocks overlapping by 75 %, the
    absolute gate at -70 LUFS and the relative one 10 LU below. Returns (LUFS, peak dBFS)."""
    raw = subprocess.run(['sox', path, '-t', 'f32', '-r', str(RATE), '-c', '2', '-'] + _KW,
                         check=True, capture_output=True).stdout
    pk = subprocess.run(['sox', path, '-t', 'f32', '-'], check=True, capture_output=True).stdout
    a = array.array('f')
    a.frombytes(raw)
    if sys.byteorder != 'little':
        a.byteswap()
    step = RATE // 10  # 100 ms sub-blocks, four make a block
    sub = []
    for i in range(0, len(a) // 2 - step + 1, step):
        seg = a[2 * i:2 * (i + step)]
        sub.append(sum(map(float.__mul__, seg, seg)) / step)
    blocks = [sum(sub[i:i + 4]) / 4 for i in range(len(sub) - 3)]
    lk = [(-0.691 + 10 * math.log10(z)) if z > 0 else -200 for z in blocks]
    gated = [z for z, l in zip(blocks, lk) if l > -70]
    if not gated:
        return -200.0, -200.0
    rel = -0.691 + 10 * math.log10(sum(gated) / len(gated)) - 10
    gated = [z for z, l in zip(blocks, lk) if l > -70 and l > rel]
    lufs = -0.691 + 10 * math.log10(sum(gated) / len(gated))
    b = array.array('f')
    b.frombytes(pk)
    peak = max(max(b), -min(b))
    return lufs, (20 * math.log10(peak) if peak > 0 else -200.0)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    if argv[1] == 'midi':
        sys.path.insert(0, here)
        piece = importlib.import_module(argv[2]).compose()
        if piece.loop:
            bpm = piece.tempi[0][1]
            if (60 * RATE) % bpm or 60_000_000 % bpm:
                raise SystemExit(f'{argv[2]}: a loop needs a beat of whole samples and '
                                 f'microseconds; {bpm} a minute is not')
            # what rings on past the loop's end is laid back over its start
            piece.tail = max(piece.tail, 10.0)
            piece.write_midi(argv[3])
            samples = int(round(piece.seconds(piece.end) * RATE))
            print(f'kind=loop length={samples}s')
        else:
            piece.write_midi(argv[3])
            total = piece.seconds(piece.end) + piece.tail
            print(f'kind=track length={total:.3f} fade={piece.fade:.3f}')
    elif argv[1] == 'loudness':
        lufs, peak = loudness(argv[2])
        print(f'{lufs:.2f} {peak:.2f}')
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
