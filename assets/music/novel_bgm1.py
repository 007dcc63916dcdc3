"""Novel 1, "Hanashi" (talk): piano and strings under the story's conversations.
C major, 4/4, 80 a minute, a 24-bar loop (72 s): A B A'. Sparse on purpose, so words sit
on top; A' ends on the dominant, which leads straight back into the first bar."""
from music import (Piece, Voicer, progression, arpeggio, block, bassline, shift,
                   pedal_by_chord, diatonic)

A = 'C | Am7 | Fmaj7 | G | C/E | F | Dm7 | Gsus4 G |'
B = 'Am | Em/G | F | C/E | Dm7 | Em7 | Fmaj7 | G7sus4 G |'
TUNE_A = '''E5:2 G5:2 | E5:3 C5:1 | A4:2 C5:2 | B4:2 D5:2 |
            G5:2 E5:1 C5:1 | A5:3 F5:1 | F5:2 E5:1 D5:1 | C5:2 B4:2 |'''
TUNE_B = '''C5:2 E5:2 | B4:2 G4:2 | A4:2 C5:1 F5:1 | E5:3 r:1 |
            F5:2 A5:2 | G5:2 E5:2 | A5:1 G5:1 E5:1 C5:1 | D5:4 |'''
TUNE_A2 = '''E5:2 G5:2 | E5:3 C5:1 | A4:2 C5:2 | B4:2 D5:2 |
             G5:2 E5:1 C5:1 | A5:3 F5:1 | F5:2 E5:1 D5:1 | D5:4 |'''


def compose():
    p = Piece('Hanashi', 'C major', 80, seed=1111, loop=True)
    rh = p.part('piano right', 0, volume=104, pan=-6, reverb=60, vel=58)
    lh = p.part('piano left', 0, volume=104, pan=-12, reverb=60, vel=38)
    strings = p.part('strings', 49, volume=80, pan=12, reverb=85, vel=46, legato=1.0)
    cellos = p.part('cellos', 42, volume=70, pan=16, reverb=70, vel=50, legato=1.0)

    prog = (progression(A, 4) + shift(progression(B, 4), p.bar(9))
            + shift(progression(A, 4), p.bar(17)))

    rh.line(TUNE_A, p.bar(1))
    rh.line(TUNE_B, p.bar(9), vel=62)
    rh.line(TUNE_A2, p.bar(17))
    # in A' the strings add a line a third below the tune
    strings.line(TUNE_A2, p.bar(17), vel=40, transform=diatonic('C', -2))

    arpeggio(lh, prog, Voicer('G2', 'E4', 3), ['b', '0', '1', '2'], 1, bass=('C2', 'B2'), hold=3)
    # the last pedal is held over the loop point: the ringing is laid over the first bar
    for part in (lh, rh):
        pedal_by_chord(part, prog[:-1])
        part.pedal(prog[-1][0], p.bar(25) + 1.5)

    block(strings, prog[:18], Voicer('E3', 'E4', 3))
    bassline(cellos, prog[9:], low='C2', high='B2')
    p.finish(p.bar(25))
    return p
