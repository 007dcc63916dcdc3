"""Track 5, "Ajisai" (hydrangea): pan flute over harp, a warm pad beneath.
G major, 4/4, 92 a minute, mostly on the five-note scale G A B D E. A rondo, A B A C A:
B turns to E minor and rises; C sits on C major with the harp running and the flute in
long tones; the last A slows into the final chord."""
from music import Piece, Voicer, progression, arpeggio, block, bassline, shift, pitch

A = 'G | Em7 | Cmaj7 | D | G | Bm7 | Cmaj7 D | G |'
B = 'Em | Cmaj7 | Am7 | Bm7 | Em | Cmaj7 | Am7 | D7sus4 D |'
C = 'Cmaj7 | Bm7 | Am7 | D7 | Cmaj7 | Bm7 | Am7 | D7sus4 D7 |'
TUNE_A = '''D5:1 E5:1 G5:1.5 E5:0.5 | D5:2 B4:2 | E5:1 G5:1 A5:1 G5:1 | A5:3 r:1 |
            D5:1 E5:1 G5:1.5 E5:0.5 | D5:1.5 B4:0.5 A4:2 | B4:1 E5:1 D5:1 A4:1 | G4:4 |'''
TUNE_B = '''B5:2 A5:1 G5:1 | E5:3 G5:1 | A5:1.5 G5:0.5 E5:1 D5:1 | F#5:2 D5:2 |
            E5:1 G5:1 B5:2 | B5:1.5 A5:0.5 G5:2 | E5:1 G5:1 A5:1 C6:1 | A5:2 F#5:2 |'''
TUNE_C = '''E5:4 | D5:4 | C5:2 E5:2 | F#5:4 | G5:4 | F#5:4 | E5:2 C5:2 | D5:4 |'''
TUNE_END = '''D5:1 E5:1 G5:1.5 E5:0.5 | D5:2 B4:2 | E5:1 G5:1 A5:1 G5:1 | A5:3 r:1 |
              D5:1 E5:1 G5:1.5 E5:0.5 | D5:1.5 B4:0.5 A4:2 | B4:1 E5:1 D5:1 A4:1 | G4:8 |'''


def compose():
    p = Piece('Ajisai', 'G major', 92, seed=505)
    flute = p.part('pan flute', 75, volume=100, pan=10, reverb=70, vel=74, legato=0.97)
    harp = p.part('harp', 46, volume=108, pan=-14, reverb=60, vel=56)
    pad = p.part('pad', 89, volume=70, pan=0, reverb=90, vel=48, legato=1.0)
    bass = p.part('bass', 32, volume=84, pan=0, reverb=30, vel=56)

    a = progression(A, 4)
    sections = [(a, 1), (progression(B, 4), 9), (a, 17), (progression(C, 4), 25), (a, 33)]
    prog = []
    for sec, bar in sections:
        prog += shift(sec, p.bar(bar))
    last_at, _, last = prog[-1]
    prog[-1] = (last_at, 8, last)

    flute.line(TUNE_A, p.bar(1))
    flute.line(TUNE_B, p.bar(9), vel=78)
    flute.line(TUNE_A, p.bar(17))
    flute.line(TUNE_C, p.bar(25), vel=64)
    flute.line(TUNE_END, p.bar(33), check=False)
    flute.swell(p.bar(40), p.bar(42), 127, 60)

    # Harp: rising and falling quarter-note arpeggios; eighths in C, where the flute rests
    # on long notes.
    up_down = Voicer('D3', 'D5', 5)
    for sec_prog, bar in sections:
        placed = shift(sec_prog, p.bar(bar))
        if bar == 33:
            placed[-1] = (placed[-1][0], 8, placed[-1][2])
        if bar == 25:
            arpeggio(harp, placed, up_down, ['0', '1', '2', '3', '4', '3', '2', '1'], 0.5,
                     hold=3, vel=50)
        else:
            arpeggio(harp, placed[:-1] if bar == 33 else placed, up_down, ['0', '2', '4', '2'], 1,
                     hold=2.5, accent=6)
    harp.chord(p.bar(40), 8, [pitch('G2'), pitch('D3'), pitch('B3'), pitch('D4'), pitch('G4'),
                              pitch('A4')], 54, roll=0.14)

    block(pad, prog, Voicer('G3', 'G4', 3))
    pad.swell(0, p.bar(2), 30, 100)
    bassline(bass, prog[:-1], rhythm=[(0, 2), (2, 2)], low='E2', high='D#3')
    bass.note(last_at, 7, pitch('G2'), 54)

    p.rit(p.bar(39), p.bar(41), 72)
    p.finish(p.bar(42), tail=3.0, fade=6.0)
    return p
