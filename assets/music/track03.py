"""Track 3, "Amayadori" (sheltering from the rain): fingerpicked nylon guitar and flute.
A minor, 6/8 (a dotted quarter at 52), A A B A and a coda. The guitar sings the tune
alone the first time; the flute takes it over; the B part opens into C major."""
from music import Piece, Voicer, progression, arpeggio, shift, pitch

A = 'Am | Fmaj7 | Dm7 | E7 | Am | Fmaj7 | Dm7 E7 | Am |'
B = 'C | G/B | Am | Em | F | C/E | Dm7 | E7sus4 E7 |'
CODA = 'Fmaj7 | Am |'
# 6/8 written in quarter beats: a bar is three, an eighth is 0.5.
TUNE_A = '''E5:1.5 C5:0.5 D5:0.5 E5:0.5 | A5:1.5 G5:1 F5:0.5 | F5:1 E5:0.5 D5:1 C5:0.5 | B4:3 |
            E5:1.5 C5:0.5 D5:0.5 E5:0.5 | C6:1.5 A5:1 G5:0.5 | F5:1 D5:0.5 B4:1 G#4:0.5 |
            A4:3 |'''
TUNE_B = '''G5:1.5 E5:1 G5:0.5 | D5:1.5 B4:1 D5:0.5 | C5:1 E5:0.5 A5:1.5 | G5:1.5 B4:1.5 |
            A5:1 G5:0.5 F5:1 A5:0.5 | G5:1.5 E5:1.5 | F5:1 E5:0.5 D5:1 C5:0.5 | A4:1.5 G#4:1.5 |'''
TUNE_CODA = 'E5:3 | A4:6 |'


def compose():
    p = Piece('Amayadori', 'A minor', 78, beats_per_bar=3, seed=303)
    guitar = p.part('guitar', 24, volume=112, pan=-12, reverb=45, vel=50)
    lead = p.part('guitar melody', 24, volume=112, pan=-4, reverb=50, vel=74)
    flute = p.part('flute', 73, volume=92, pan=14, reverb=70, vel=70, legato=0.98)

    a = progression(A, 3)
    prog = a + shift(a, p.bar(9)) + shift(progression(B, 3), p.bar(17)) + shift(a, p.bar(25))
    coda = shift(progression(CODA, 3), p.bar(33))

    lead.line(TUNE_A, p.bar(1))
    flute.line(TUNE_A, p.bar(9))
    flute.line(TUNE_B, p.bar(17), vel=74)
    flute.line(TUNE_A, p.bar(25), vel=68)
    flute.line(TUNE_CODA, p.bar(33), vel=60, check=False)
    flute.swell(p.bar(33), p.bar(36), 127, 70)

    # Fingerpicking: thumb on the bass, then up and down the chord in eighths.
    arpeggio(guitar, prog + coda[:1], Voicer('E3', 'E4', 3), ['b', '0', '1', '2', '1', '0'], 0.5,
             bass=('E2', 'D#3'), hold=2.5, accent=8)
    # the last chord strummed slowly, an added B for colour
    guitar.chord(p.bar(34), 6, [pitch('A2'), pitch('E3'), pitch('A3'), pitch('B3'), pitch('C4'),
                                pitch('E4')], 52, roll=0.09)

    p.rit(p.bar(32), p.bar(34), 64)
    p.finish(p.bar(36), tail=3.0, fade=6.0)
    return p
