"""Track 1, "Mado no ame" (rain on the window): solo piano with a faint string bed.
F major, 4/4, 72 a minute. Form A B A' and a two-bar coda; the B part turns to D minor
and climbs, the strings come in under it and stay for the return."""
from music import Piece, Voicer, progression, arpeggio, block, pedal_by_chord, shift, pitch

A = 'Fmaj7 | Am7 | Bbmaj7 | Gm7 C7 | Fmaj7 | Dm7 | Bbmaj7 | Csus4 C |'
A_END = 'Fmaj7 | Am7 | Bbmaj7 | Gm7 C7 | Fmaj7 | Dm7 | Bbmaj7 | C7sus4 C7 |'
B = 'Dm | Am | Bb | F/A | Gm7 | Am7 | Bbmaj7 | C7sus4 C7 |'
CODA = 'Bbmaj7 | Fadd9 |'

TUNE_A = '''A4:1.5 G4:0.5 A4:1 C5:1 | E5:2 D5:1 C5:1 | D5:1.5 C5:0.5 A4:1 F4:1 | G4:3 r:1 |
            A4:1.5 G4:0.5 A4:1 C5:1 | F5:2 E5:1 D5:1 | D5:1 C5:1 A4:1 G4:1 | F4:2 E4:2 |'''
TUNE_B = '''D5:1.5 E5:0.5 F5:1 A5:1 | G5:1.5 E5:0.5 C5:2 | D5:1.5 C5:0.5 Bb4:1 D5:1 | C5:3 r:1 |
            Bb4:1 D5:1 F5:1 G5:1 | A5:1.5 G5:0.5 E5:2 | F5:1 D5:1 C5:1 A4:1 | C5:2 Bb4:1 G4:1 |'''
# The return: the same tune with a turn in bar 2 and a higher peak in bar 6; it comes home.
TUNE_A2 = '''A4:1.5 G4:0.5 A4:1 C5:1 | E5:1 F5:0.5 E5:0.5 D5:1 C5:1 | D5:1.5 C5:0.5 A4:1 F4:1 |
             G4:3 r:1 | A4:1.5 G4:0.5 A4:1 C5:1 | A5:2 F5:1 D5:1 | D5:1 C5:1 A4:1 G4:1 |
             G4:2 r:1 C5:1 |'''
TUNE_CODA = 'D5:2 C5:2 | A4:8 |'


def compose():
    p = Piece('Mado no ame', 'F major', 72, seed=101)
    rh = p.part('piano right', 0, volume=110, pan=-6, reverb=60, vel=66)
    lh = p.part('piano left', 0, volume=110, pan=-14, reverb=60, vel=40)
    strings = p.part('strings', 49, volume=72, pan=14, reverb=85, vel=44)

    prog = (progression(A, 4) + shift(progression(B, 4), p.bar(9))
            + shift(progression(A_END, 4), p.bar(17)) + shift(progression(CODA, 4), p.bar(25)))
    # the coda's last chord is held two bars
    last_at, _, last = prog[-1]
    prog[-1] = (last_at, 8, last)

    rh.line(TUNE_A, p.bar(1))
    rh.line(TUNE_B, p.bar(9), vel=70)
    rh.line(TUNE_A2, p.bar(17))
    rh.line(TUNE_CODA, p.bar(25), vel=58, check=False)

    # Left hand: bass and an open broken chord in eighths; the coda slows to quarters.
    body = [c for c in prog if c[0] < p.bar(25)]
    arpeggio(lh, body, Voicer('A2', 'E4', 3), ['b', '0', '1', '2', '1', '0', '1', '2'], 0.5,
             bass=('F1', 'E2'), hold=3, accent=6)
    arpeggio(lh, prog[len(body):len(body) + 1], Voicer('A2', 'E4', 3), ['b', '0', '1', '2'], 1,
             bass=('F1', 'E2'), hold=4)
    lh.chord(last_at, 8, [pitch('F1'), pitch('C3'), pitch('F3'), pitch('G3'), pitch('A3')], 38,
             roll=0.12)
    for part in (rh, lh):
        pedal_by_chord(part, prog)

    # Strings only from the B part on, swelling in.
    block(strings, [c for c in prog if c[0] >= p.bar(9)], Voicer('C4', 'C5', 3), length=1.02)
    strings.swell(p.bar(9), p.bar(11), 0, 100)
    strings.swell(p.bar(25), p.bar(29), 100, 70)

    p.rit(p.bar(24), p.bar(26), 58)
    p.finish(p.bar(27), tail=4.0, fade=7.0)
    return p
