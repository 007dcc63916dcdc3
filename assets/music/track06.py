"""Track 6, "Kissaten" (a cafe on a wet afternoon): vibraphone, electric piano, upright
bass and brushes played softly. B-flat major, 4/4, 76 a minute, seventh chords.
A A B A (a song form) and a two-bar tag; the brushes come in with the second A."""
from music import Piece, Voicer, progression, bassline, bass_note, shift, pitch

A1 = 'Bbmaj7 | Gm7 | Cm7 | F7sus4 F7 | Dm7 | Gm7 | Ebmaj7 F7 | Bbmaj7 |'
A2 = 'Bbmaj7 | Gm7 | Cm7 | F7sus4 F7 | Dm7 | Gm7 | Cm7 F7 | Bbmaj7 |'
B = 'Ebmaj7 | Ab7 | Dm7 | G7 | Cm7 | F7 | Dm7 G7 | Cm7 F7 |'
TAG = 'Ebmaj7 | Bbmaj9 |'
TUNE_A1 = '''D5:1.5 C5:0.5 D5:1 F5:1 | Bb5:2 A5:1 G5:1 | Eb5:1.5 D5:0.5 C5:1 Bb4:1 | C5:2 A4:2 |
             F5:1.5 E5:0.5 F5:1 A5:1 | D6:2 Bb5:1 G5:1 | G5:1 Bb5:1 A5:1 Eb5:1 | D5:4 |'''
TUNE_A2 = '''D5:1.5 C5:0.5 D5:1 F5:1 | Bb5:2 A5:1 G5:1 | Eb5:1.5 D5:0.5 C5:1 Bb4:1 | C5:2 A4:2 |
             F5:1.5 E5:0.5 F5:1 A5:1 | D6:2 Bb5:1 G5:1 | Eb5:1 G5:1 A5:1 C5:1 | Bb4:4 |'''
TUNE_B = '''G5:1 Bb5:1 D6:2 | C6:1.5 Bb5:0.5 Gb5:2 | F5:1 A5:1 C6:2 | B5:1.5 A5:0.5 F5:2 |
            Eb5:1 G5:1 Bb5:2 | A5:1.5 G5:0.5 Eb5:2 | A5:1 F5:1 D5:1 B4:1 | C5:1 Eb5:1 F5:1 A5:1 |'''
TUNE_TAG = 'G5:2 F5:2 | D5:8 |'


def compose():
    p = Piece('Kissaten', 'B-flat major', 76, seed=606)
    vib = p.part('vibraphone', 11, volume=104, pan=12, reverb=60, vel=70)
    ep = p.part('electric piano', 4, volume=96, pan=-14, reverb=45, vel=50)
    bass = p.part('bass', 32, volume=110, pan=-2, reverb=25, vel=68)
    kit = p.part('brushes', 40, channel=9, volume=70, pan=6, reverb=40, vel=30)

    prog = (progression(A1, 4) + shift(progression(A2, 4), p.bar(9))
            + shift(progression(B, 4), p.bar(17)) + shift(progression(A2, 4), p.bar(25))
            + shift(progression(TAG, 4), p.bar(33)))
    last_at, _, last = prog[-1]
    prog[-1] = (last_at, 8, last)

    vib.line(TUNE_A1, p.bar(1))
    vib.line(TUNE_A2, p.bar(9))
    vib.line(TUNE_B, p.bar(17), vel=74)
    vib.line(TUNE_A2, p.bar(25))
    vib.line(TUNE_TAG, p.bar(33), vel=60, check=False)

    # Electric piano: a chord on the beat and one pushed onto the "and" of 2.
    comp = Voicer('D3', 'A4', 4)
    for at, beats, ch in prog[:-1]:
        v = comp(ch)
        if beats >= 4:
            ep.chord(at, 1.4, v)
            ep.chord(at + 2.5, 1.3, v, 44)
        else:
            ep.chord(at, beats * 0.9, v)
    ep.chord(last_at, 8, comp(last), 46, roll=0.1)

    # Bass: root and fifth; in the B part a passing note slides into each next chord.
    bassline(bass, prog[:-1], rhythm=[(0, 1.9), (2, 1.9)], low='E1', high='D#2', fifth=True)
    bass.note(last_at, 7.5, pitch('Bb1'), 60)
    b_part = shift(progression(B, 4), p.bar(17))
    after_b = [c for c in prog if c[0] == p.bar(25)]
    for (at, beats, _), (_, _, following) in zip(b_part, b_part[1:] + after_b):
        bass.note(at + beats - 0.5, 0.45, approach(following), 50)
    bass.mono()

    # Brushes from bar 9: soft kick on 1, a swish on 2 and 4, the ride in swung eighths.
    for bar in range(9, 33):
        b = p.bar(bar)
        kit.note(b, 0.5, 36, 34)
        for beat in (1, 3):
            kit.note(b + beat, 0.5, 38, 26)
        for beat in range(4):
            kit.note(b + beat, 0.3, 51, 30)
            kit.note(b + beat + 2 / 3, 0.3, 51, 20)
    kit.note(p.bar(33), 2, 51, 26)

    p.rit(p.bar(33), p.bar(35), 60)
    p.finish(p.bar(36), tail=3.0, fade=6.5)
    return p


def approach(ch):
    """A half step above the chord's root, low: the bass slides down into it."""
    return bass_note(ch, 'E1', 'D#2') + 1
