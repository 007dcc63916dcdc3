"""Track 9, "Yuugure" (dusk): cello and piano, a slow sarabande.
D minor, 3/4, 60 a minute, the weight on the second beat. A A' B A and a coda: the cello
sings A; in A' the piano takes the tune an octave up and the cello walks the bass; B
turns to F major with the piano in flowing eighths; the cello brings A home."""
from music import (Piece, Voicer, progression, arpeggio, bassline, bass_note, shift, pitch,
                   pedal_by_chord)

A = 'Dm | Bb | Gm | A7 | Dm | F/C | Bbmaj7 | A7sus4 A7 |'
A_END = 'Dm | Bb | Gm | A7 | Dm | F/C | Gm7 A7 | Dm |'
B = 'F | C/E | Dm | Am/C | Bb | F/A | Gm7 | A7 |'
CODA = 'Gm/Bb | Dm |'
TUNE_A = '''A3:2 D4:1 | F4:2 D4:1 | G4:1.5 F4:0.5 D4:1 | E4:3 |
            F4:2 A4:1 | A4:1.5 G4:0.5 F4:1 | D4:2 F4:1 | D4:1.5 C#4:1.5 |'''
TUNE_A_END = '''A3:2 D4:1 | F4:2 D4:1 | G4:1.5 F4:0.5 D4:1 | E4:3 |
                F4:2 A4:1 | A4:1.5 G4:0.5 F4:1 | G4:1.5 E4:1.5 | D4:3 |'''
TUNE_B = '''C4:1 F4:1 A4:1 | G4:2 E4:1 | F4:1.5 E4:0.5 D4:1 | E4:3 |
            D4:1 F4:1 Bb4:1 | A4:2 F4:1 | G4:1.5 F4:0.5 D4:1 | C#4:2 E4:1 |'''
TUNE_CODA = 'D4:3 | D4:6 |'


def compose():
    p = Piece('Yuugure', 'D minor', 60, beats_per_bar=3, seed=909)
    cello = p.part('cello', 42, volume=112, pan=10, reverb=70, vel=80, legato=1.0)
    rh = p.part('piano right', 0, volume=100, pan=-8, reverb=60, vel=48)
    lh = p.part('piano left', 0, volume=100, pan=-14, reverb=60, vel=46)

    a = progression(A, 3)
    prog = (a + shift(a, p.bar(9)) + shift(progression(B, 3), p.bar(17))
            + shift(progression(A_END, 3), p.bar(25)) + shift(progression(CODA, 3), p.bar(33)))
    last_at, _, last = prog[-1]
    prog[-1] = (last_at, 6, last)

    cello.line(TUNE_A, p.bar(1))
    rh.line(TUNE_A, p.bar(9), octave=2, vel=64)
    cello.line(TUNE_B, p.bar(17), octave=1, vel=84)
    cello.line(TUNE_A_END, p.bar(25), vel=80)
    cello.line(TUNE_CODA, p.bar(33), vel=66, check=False)
    for bar in (1, 17, 25):
        cello.swell(p.bar(bar), p.bar(bar + 4), 90, 120, 10)
        cello.swell(p.bar(bar + 4), p.bar(bar + 8), 120, 94, 10)
    cello.swell(p.bar(34), p.bar(36), 110, 50)
    # A': the cello walks the roots, one bow each bar
    bassline(cello, shift(a, p.bar(9)), low='D2', high='C#3', vel=64)

    # Sarabande: the bass on 1, a chord placed on 2 and held; B flows in eighths.
    chords = Voicer('F3', 'D4', 3)
    for at, beats, ch in prog[:16] + prog[26:-1]:
        lh.note(at, beats, bass_note(ch, 'D2', 'C#3'), 50)
        if beats >= 3:
            rh.chord(at + 1, 2, chords(ch), 42)
        else:
            rh.chord(at, beats, chords(ch), 40)
    arpeggio(lh, prog[16:26], Voicer('F2', 'F4', 4), ['b', '0', '1', '2', '3', '1'], 0.5,
             bass=('D2', 'C#3'), hold=3, vel=44, accent=6)
    lh.chord(last_at, 6, [pitch('D2'), pitch('A2'), pitch('D3'), pitch('F3'), pitch('A3')], 44,
             roll=0.14)
    pedal_by_chord(lh, prog)
    pedal_by_chord(rh, prog)

    p.rit(p.bar(32), p.bar(34), 54)
    p.finish(p.bar(36), tail=3.0, fade=6.5)
    return p
