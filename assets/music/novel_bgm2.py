"""Novel 2, "Yoru no ame" (night rain): English horn over harp, a choir far behind.
D Dorian, 4/4, 75 a minute, a 24-bar loop (76.8 s): A B A'. Quieter, more inward than
the first novel loop; the last bar's A chord turns back to D minor at the top."""
from music import Piece, Voicer, progression, arpeggio, block, bassline, shift

A = 'Dm7 | Em7 | Fmaj7 | G | Dm7 | Bbmaj7 | Gm7 | Asus4 A |'
B = 'Bbmaj7 | C | Am7 | Dm7 | Gm7 | C | Fmaj7 | Asus4 A7 |'
TUNE_A = '''A4:2 C5:1 D5:1 | E5:2 B4:2 | C5:1.5 A4:0.5 E5:2 | D5:4 |
            F5:2 E5:1 D5:1 | D5:1.5 C5:0.5 A4:2 | Bb4:2 D5:1 F5:1 | D5:2 C#5:2 |'''
TUNE_B = '''F5:2 A5:2 | G5:2 E5:2 | E5:1.5 D5:0.5 C5:2 | A4:4 |
            Bb4:1 D5:1 G5:2 | E5:3 G5:1 | A5:1.5 G5:0.5 F5:1 E5:1 | D5:2 C#5:1 E5:1 |'''
TUNE_A2 = '''A4:2 C5:1 D5:1 | E5:2 B4:2 | C5:1.5 A4:0.5 E5:2 | D5:4 |
             F5:2 E5:1 D5:1 | D5:1.5 C5:0.5 A4:2 | G4:2 Bb4:1 D5:1 | E5:2 C#5:2 |'''


def compose():
    p = Piece('Yoru no ame', 'D Dorian', 75, seed=1212, loop=True)
    horn = p.part('english horn', 69, volume=92, pan=10, reverb=75, vel=66, legato=0.97)
    harp = p.part('harp', 46, volume=108, pan=-14, reverb=65, vel=52)
    choir = p.part('choir', 52, volume=64, pan=0, reverb=95, vel=44, legato=1.0)
    bass = p.part('bass', 43, volume=74, pan=4, reverb=60, vel=50, legato=1.0)

    prog = (progression(A, 4) + shift(progression(B, 4), p.bar(9))
            + shift(progression(A, 4), p.bar(17)))

    horn.line(TUNE_A, p.bar(1))
    horn.line(TUNE_B, p.bar(9), vel=70)
    horn.line(TUNE_A2, p.bar(17), vel=62)

    # harp in triplet eighths up and down the chord: rain running down glass
    arpeggio(harp, prog, Voicer('D3', 'F5', 5), ['0', '1', '2', '3', '4', '3'], 2 / 3,
             hold=2.5, accent=8)
    block(choir, prog, Voicer('F3', 'F4', 3))
    bassline(bass, prog, low='D2', high='C#3')
    p.finish(p.bar(25))
    return p
