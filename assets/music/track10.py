"""Track 10, "Ameagari" (after the rain): marimba, oboe, strings and plucked bass.
E major, 4/4, 104 a minute, the brightest of the set. Intro, A B A', outro: the
marimba's figure starts alone, the oboe sings A and the rising B, the violins double the
last A an octave up, and the marimba has the last word."""
from music import Piece, Voicer, progression, arpeggio, block, bassline, shift, pitch

A = 'E | C#m7 | Amaj7 | B | E | G#m7 | Amaj7 B | E |'
B = 'Amaj7 | B | G#m7 | C#m7 | F#m7 | B | Amaj7 | Bsus4 B |'
INTRO = 'E | Amaj7 | E | Bsus4 B |'
OUTRO = 'Amaj7 | B | E | Eadd9 |'
TUNE_A = '''B4:1 E5:1 G#5:1.5 F#5:0.5 | E5:2 C#5:2 | C#5:1 E5:1 A5:1.5 G#5:0.5 | F#5:4 |
            B4:1 E5:1 G#5:1.5 B5:0.5 | B5:2 G#5:1 F#5:1 | E5:1 C#5:1 D#5:1 F#5:1 | E5:4 |'''
TUNE_B = '''C#6:2 B5:1 A5:1 | F#5:2 D#5:2 | B5:1.5 G#5:0.5 D#5:2 | E5:3 r:1 |
            A5:1.5 G#5:0.5 F#5:1 E5:1 | D#5:2 F#5:2 | E5:1 G#5:1 C#6:2 | B5:2 A5:1 F#5:1 |'''
TUNE_OUT = 'C#5:2 E5:2 | D#5:2 F#5:2 | E5:4 | r:4 |'


def compose():
    p = Piece('Ameagari', 'E major', 104, seed=1010)
    marimba = p.part('marimba', 12, volume=108, pan=-12, reverb=55, vel=62)
    oboe = p.part('oboe', 68, volume=92, pan=12, reverb=70, vel=68, legato=0.96)
    violins = p.part('violins', 48, volume=84, pan=4, reverb=80, vel=60, legato=1.0)
    pad = p.part('strings', 49, volume=70, pan=-4, reverb=85, vel=46, legato=1.0)
    pizz = p.part('pizzicato', 45, volume=104, pan=0, reverb=40, vel=64)

    a = progression(A, 4)
    prog = (progression(INTRO, 4) + shift(a, p.bar(5)) + shift(progression(B, 4), p.bar(13))
            + shift(a, p.bar(21)) + shift(progression(OUTRO, 4), p.bar(29)))
    last_at, _, last = prog[-1]
    prog[-1] = (last_at, 8, last)

    oboe.line(TUNE_A, p.bar(5))
    oboe.line(TUNE_B, p.bar(13), vel=72)
    oboe.line(TUNE_A, p.bar(21))
    oboe.line(TUNE_OUT, p.bar(29), vel=58)
    violins.line(TUNE_A, p.bar(21), octave=1, vel=54)
    violins.swell(p.bar(21), p.bar(23), 50, 105)

    fig = ['0', '2', '1', '3', '2', '0', '3', '1']
    arpeggio(marimba, prog[:-1], Voicer('G#4', 'C#6', 4), fig, 0.5, hold=1.5, accent=8)
    marimba.swell(p.bar(29), p.bar(32), 127, 80)
    # the last chord rolled, as a marimba holds a long note: quick soft strokes, dying away
    tones = [pitch(n) for n in ('E4', 'B4', 'G#4', 'F#5', 'B4', 'E5')]
    strokes = 56
    for k in range(strokes):
        marimba.note(last_at + k / 8, 0.4, tones[k % len(tones)], 52 - 34 * k / strokes)

    block(pad, prog, Voicer('E3', 'E4', 3))
    pad.swell(0, p.bar(3), 20, 100)
    pad.swell(p.bar(32), p.bar(34), 100, 70)
    bassline(pizz, prog[:-1], rhythm=[(0, 1), (2, 1), (3.5, 0.5)], low='E2', high='D#3',
             fifth=True)
    pizz.note(last_at, 2, pitch('E2'), 58)

    p.rit(p.bar(31), p.bar(33), 84)
    p.finish(p.bar(34), tail=3.0, fade=6.0)
    return p
