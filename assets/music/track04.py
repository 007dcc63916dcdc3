"""Track 4, "Shizuku" (drops): a slow string chorale with pizzicato drops.
E-flat major, 4/4, 63 a minute. A B A': violins carry a long-breathed tune over the
ensemble and cellos; scattered plucked notes fall like drops from the eaves."""
import random
from music import Piece, Voicer, progression, block, bassline, shift

A = 'Eb | Cm7 | Abmaj7 | Bbsus4 Bb | Eb/G | Abmaj7 | Fm7 | Bbsus4 Bb |'
A_END = 'Eb | Cm7 | Abmaj7 | Bbsus4 Bb | Eb/G | Abmaj7 | Fm7 Bb7 | Eb |'
B = 'Cm | Gm/Bb | Ab | Eb/G | Fm7 | Gm7 | Abmaj7 | Bb7sus4 Bb7 |'
CODA = 'Abmaj7 | Eb |'
TUNE_A = '''G5:2 Bb5:2 | G5:3 F5:1 | Eb5:2 C5:2 | F5:2 D5:2 |
            Bb4:2 Eb5:2 | C5:3 Eb5:1 | Ab5:2 G5:1 F5:1 | Eb5:2 D5:2 |'''
TUNE_B = '''Eb5:2 G5:2 | D5:2 Bb4:2 | C5:1 Eb5:1 Ab5:2 | G5:4 |
            Ab5:2 F5:2 | Bb5:2 G5:1 F5:1 | Eb5:2 G5:2 | F5:2 D5:2 |'''
TUNE_A2 = '''G5:2 Bb5:2 | G5:3 F5:1 | Eb5:2 C5:2 | F5:2 D5:2 |
             Bb4:2 Eb5:2 | C5:3 Eb5:1 | Ab5:2 G5:1 F5:1 | Eb5:4 |'''
TUNE_CODA = 'C5:2 Eb5:2 | G5:8 |'


def compose():
    p = Piece('Shizuku', 'E-flat major', 63, seed=404)
    violins = p.part('violins', 49, volume=106, pan=-10, reverb=80, vel=78, legato=1.0)
    ensemble = p.part('ensemble', 48, volume=84, pan=6, reverb=85, vel=60, legato=1.0)
    cellos = p.part('cellos', 42, volume=92, pan=16, reverb=75, vel=62, legato=1.0)
    pizz = p.part('pizzicato', 45, volume=96, pan=-22, reverb=70, vel=58)

    prog = (progression(A, 4) + shift(progression(B, 4), p.bar(9))
            + shift(progression(A_END, 4), p.bar(17)) + shift(progression(CODA, 4), p.bar(25)))
    prog[-1] = (prog[-1][0], 8, prog[-1][2])

    violins.line(TUNE_A, p.bar(1))
    violins.line(TUNE_B, p.bar(9), vel=84)
    violins.line(TUNE_A2, p.bar(17))
    violins.line(TUNE_CODA, p.bar(25), vel=66, check=False)
    # each phrase breathes: a swell to its middle and back
    for bar in range(1, 25, 4):
        violins.swell(p.bar(bar), p.bar(bar) + 8, 82, 118, 8)
        violins.swell(p.bar(bar) + 8, p.bar(bar) + 16, 118, 86, 8)
    violins.swell(p.bar(25), p.bar(28), 100, 64)

    block(ensemble, prog, Voicer('G3', 'G4', 3), length=1.0)
    bassline(cellos, prog, low='Eb2', high='D3')
    ensemble.swell(p.bar(25), p.bar(28), 127, 80)
    cellos.swell(p.bar(25), p.bar(28), 127, 80)

    # Drops: one or two plucked chord tones a bar, high up, on varying off-beats.
    drops = random.Random(4)
    high = Voicer('Bb5', 'G7', 3)
    for at, beats, ch in prog[:-2]:
        v = high(ch)
        for _ in range(1 if beats < 4 else drops.choice([1, 2, 2])):
            when = drops.choice([0.5, 1.5, 2, 2.5, 3.5])
            if when < beats:
                pizz.note(at + when, 1.0, drops.choice(v), drops.randint(44, 64))

    p.rit(p.bar(24), p.bar(26), 52)
    p.finish(p.bar(28), tail=3.0, fade=6.5)
    return p
