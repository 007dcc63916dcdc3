"""Track 2, "Orgel" (music box): a music-box waltz over harp and a warm pad.
D major, 3/4, 96 a minute. Theme and two variations: the theme plain; the first
variation fills it with running eighths over a rippling harp; the second gives the tune,
an octave down, to the celesta while the music box answers high above. A two-bar coda."""
from music import Piece, Voicer, progression, arpeggio, block, bassline, shift, pitch

CHORDS = 'D | Bm | G | A | D | F#m | G | A7 | Bm | F#m | G | D | Em7 | A7 | D | D |'
THEME = '''F#5:2 A5:1 | F#5:2 D5:1 | B4:1 D5:1 G5:1 | E5:3 |
           F#5:2 A5:1 | C#6:2 A5:1 | B5:1 A5:1 G5:1 | E5:3 |
           D5:1 F#5:1 B5:1 | A5:2 C#5:1 | B4:1 D5:1 G5:1 | F#5:3 |
           G5:1 F#5:1 E5:1 | C#5:1 E5:1 G5:1 | F#5:2 E5:1 | D5:3 |'''
VAR1 = '''F#5:1 E5:0.5 F#5:0.5 A5:1 | F#5:1 E5:0.5 F#5:0.5 D5:1 |
          B4:0.5 C#5:0.5 D5:0.5 E5:0.5 G5:1 | E5:1 C#5:1 A4:1 |
          F#5:1 E5:0.5 F#5:0.5 A5:1 | C#6:1 B5:0.5 C#6:0.5 A5:1 |
          B5:0.5 A5:0.5 G5:0.5 F#5:0.5 G5:1 | E5:1 G5:1 C#5:1 |
          D5:0.5 E5:0.5 F#5:0.5 A5:0.5 B5:1 | A5:1 F#5:0.5 E5:0.5 C#5:1 |
          B4:0.5 D5:0.5 G5:1 B5:1 | A5:1 F#5:2 |
          G5:0.5 A5:0.5 G5:0.5 F#5:0.5 E5:1 | C#5:0.5 D5:0.5 E5:1 G5:1 |
          F#5:1 A5:0.5 G5:0.5 E5:1 | D5:3 |'''
CODA = 'G/D | D |'


def compose():
    p = Piece('Orgel', 'D major', 96, beats_per_bar=3, seed=202)
    box = p.part('music box', 10, volume=100, pan=8, reverb=70, vel=76)
    celesta = p.part('celesta', 8, volume=105, pan=-10, reverb=70, vel=72)
    harp = p.part('harp', 46, volume=96, pan=-18, reverb=60, vel=52)
    pad = p.part('pad', 89, volume=62, pan=0, reverb=90, vel=50)

    theme = progression(CHORDS, 3)
    var1 = shift(theme, p.bar(17))
    var2 = shift(theme, p.bar(33))
    coda = shift(progression(CODA, 3), p.bar(49))

    box.line(THEME, p.bar(1))
    box.line(VAR1, p.bar(17), vel=72)
    celesta.line(THEME, p.bar(33), octave=-1)
    # Variation 2: the music box rings a high chord tone on each third beat, like drops.
    sparkle = Voicer('D6', 'D7', 3)
    for i, (at, beats, ch) in enumerate(var2):
        v = sparkle(ch)
        box.note(at + 2, 1.5, v[i % 3], 54)
        if i % 4 == 3:
            box.note(at + 2.5, 1.0, v[(i + 1) % 3], 46)
    box.line('A5:3 | F#5:6', p.bar(49), vel=58, check=False)

    # Harp: a waltz in the theme (bass, then two soft chords), flowing eighths in
    # variation 1, and only the bass with a rolled chord in variation 2.
    bassline(harp, theme + var2 + coda, low='D2', high='C#3')
    waltz = Voicer('F#3', 'E4', 3)
    for at, beats, ch in theme:
        v = waltz(ch)
        harp.chord(at + 1, 0.8, v, 40)
        harp.chord(at + 2, 0.8, v, 36)
    arpeggio(harp, var1, Voicer('D3', 'A4', 4), ['b', '0', '1', '2', '3', '2'], 0.5,
             bass=('D2', 'C#3'), hold=3, vel=46)
    for at, beats, ch in var2:
        harp.chord(at + 1, 2, waltz(ch), 34, roll=0.08)
    harp.chord(p.bar(50), 6, [pitch('D2'), pitch('A2'), pitch('F#3'), pitch('A3'), pitch('D4')],
               44, roll=0.15)

    pads = Voicer('A3', 'A4', 3)
    block(pad, theme + var1 + var2, pads, length=1.0)
    pad.chord(p.bar(49), 3, pads(coda[0][2]))
    pad.chord(p.bar(50), 6, pads(coda[1][2]))
    pad.swell(0, p.bar(3), 40, 110)

    p.rit(p.bar(48), p.bar(50), 80)
    p.finish(p.bar(51) + 1, tail=3.5, fade=6.0)
    return p
