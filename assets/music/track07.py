"""Track 7, "Kasa" (umbrella): shakuhachi over koto, a halo of pad beneath.
On E with the five notes E F A B C (and D passing), 4/4, 66 a minute. A B A' and a coda:
the flute sings A, the koto answers with its own tune in B, the flute returns."""
from music import Piece, Voicer, progression, arpeggio, block, shift, pitch

A = 'Esus4 | Fmaj7 | Dm7 | Esus4 E5 | Am | Fmaj7 | Dm7 | E5 |'
B = 'Dm7 | Am | Fmaj7 | Esus4 | Dm7 | Am | Fmaj7 | E5 |'
CODA = 'Fmaj7 | E5 |'
TUNE_A = '''B4:2~ A4:1 B4:1 | C5:3 A4:1 | D5:2~ C5:1 A4:1 | B4:4 |
            E5:2~ D5:1 C5:1 | A4:2 C5:1 E5:1 | F5:2~ E5:1 D5:1 | E5:4 |'''
TUNE_B = '''A5:1 F5:0.5 E5:0.5 D5:1 F5:1 | E5:1.5 C5:0.5 A4:2 | C5:1 E5:1 F5:1 A5:1 | B5:3 r:1 |
            D6:1 C6:0.5 A5:0.5 F5:1 A5:1 | E5:2 C5:1 B4:1 | A4:1 C5:1 E5:2 | E5:4 |'''
TUNE_A2 = '''B4:2~ A4:1 B4:1 | C5:3 A4:1 | D5:2~ C5:1 A4:1 | B4:4 |
             E5:2~ D5:1 C5:1 | A4:2 C5:1 E5:1 | F5:2~ E5:1 D5:1 | B4:4 |'''
TUNE_CODA = 'C5:2~ A4:2 | B4:8 |'


def compose():
    p = Piece('Kasa', 'E (miyako-bushi)', 66, seed=707)
    flute = p.part('shakuhachi', 77, volume=100, pan=10, reverb=80, vel=76, legato=0.98)
    koto = p.part('koto', 107, volume=110, pan=-14, reverb=60, vel=58)
    pad = p.part('pad', 94, volume=60, pan=0, reverb=95, vel=44, legato=1.0)

    prog = (progression(A, 4) + shift(progression(B, 4), p.bar(9))
            + shift(progression(A, 4), p.bar(17)) + shift(progression(CODA, 4), p.bar(25)))
    last_at, _, last = prog[-1]
    prog[-1] = (last_at, 8, last)

    flute.line(TUNE_A, p.bar(1))
    koto.line(TUNE_B, p.bar(9), vel=74)
    flute.line(TUNE_A2, p.bar(17))
    flute.line(TUNE_CODA, p.bar(25), vel=64, check=False)
    flute.swell(p.bar(26), p.bar(28), 127, 50)
    # in B the flute only holds long notes under the koto's tune
    flute.line('A4:4 | r:4 | C5:4 | r:4 | F4:4 | r:4 | A4:4 | B4:4 |', p.bar(9), vel=54)

    # Koto: a plucked rise from the bass and a small falling answer, each bar; in B it
    # keeps only the bass and one rise, under its own tune.
    kv = Voicer('A3', 'E5', 3)
    pattern_a = ['b', '0', '1', '2', '-', '1', '-', '0']
    pattern_b = ['b', '-', '0', '-', '1', '-', '-', '-']
    for sec, start, pattern in ((A, 1, pattern_a), (B, 9, pattern_b), (A, 17, pattern_a)):
        arpeggio(koto, shift(progression(sec, 4), p.bar(start)), kv, pattern, 0.5,
                 bass=('E2', 'D#3'), hold=3, accent=10)
    arpeggio(koto, prog[-2:-1], kv, pattern_a, 0.5, bass=('E2', 'D#3'), hold=3)
    koto.chord(last_at, 8, [pitch('E2'), pitch('B2'), pitch('E3'), pitch('F3'), pitch('B3'),
                            pitch('E4')], 56, roll=0.16)

    block(pad, prog, Voicer('E3', 'E4', 3))
    pad.swell(0, p.bar(3), 30, 110)
    pad.swell(p.bar(26), p.bar(28), 110, 50)

    p.rit(p.bar(24), p.bar(26), 56)
    p.finish(p.bar(28), tail=3.0, fade=6.5)
    return p
