"""Track 8, "Hamon" (ripples): a celesta ostinato that the other parts gather round.
C major with a Lydian touch (D over C), 4/4, 100 a minute. Theme and variations on one
eight-bar progression: I the ostinato alone with strings and plucked bass; II the clarinet
states the theme; III the strings sing it an octave up, the clarinet a third beneath,
the celesta in a new figure; IV the clarinet's first half again, then the ripples fade."""
from music import Piece, Voicer, progression, arpeggio, block, bassline, shift, pitch, diatonic

CHORDS = 'Cmaj7 | D/C | Em7 | Am7 | Fmaj7 | Em7 | Dm7 | Gsus4 G |'
THEME = '''E5:2 G5:1 B5:1 | A5:3 F#5:1 | G5:2 E5:1 D5:1 | E5:4 |
           A5:1.5 G5:0.5 F5:1 C5:1 | B4:2 D5:1 E5:1 | F5:2 E5:1 D5:1 | C5:2 B4:2 |'''
HALF = 'E5:2 G5:1 B5:1 | A5:3 F#5:1 | G5:2 E5:1 D5:1 | E5:4 |'


def compose():
    p = Piece('Hamon', 'C major', 100, seed=808)
    celesta = p.part('celesta', 8, volume=100, pan=-12, reverb=65, vel=58)
    clarinet = p.part('clarinet', 71, volume=96, pan=14, reverb=70, vel=70, legato=0.97)
    violins = p.part('violins', 48, volume=92, pan=4, reverb=80, vel=72, legato=1.0)
    pad = p.part('strings', 49, volume=74, pan=-4, reverb=85, vel=48, legato=1.0)
    pizz = p.part('pizzicato bass', 45, volume=104, pan=0, reverb=45, vel=64)

    one = progression(CHORDS, 4)
    prog = [c for k in range(4) for c in shift(one, p.bar(1 + 8 * k))]
    prog.append((p.bar(33), 8, progression('Cmaj9 |', 4)[0][2]))

    fig1 = ['0', '2', '1', '3', '2', '1', '3', '2']
    fig2 = ['3', '1', '2', '0', '1', '3', '2', '1']
    ost = Voicer('G4', 'C6', 4)
    arpeggio(celesta, prog[:18], ost, fig1, 0.5, hold=1.6)          # I, II
    arpeggio(celesta, prog[18:27], ost, fig2, 0.5, hold=1.6, vel=54)  # III
    arpeggio(celesta, prog[27:36], ost, fig1, 0.5, hold=1.6, vel=52)  # IV
    celesta.chord(p.bar(33), 6, [pitch('E5'), pitch('G5'), pitch('B5'), pitch('D6')], 50, roll=0.2)
    celesta.swell(p.bar(29), p.bar(34), 127, 70)

    clarinet.line(THEME, p.bar(9))
    clarinet.line(THEME, p.bar(17), vel=58, transform=diatonic('C', -2))
    clarinet.line(HALF, p.bar(25), vel=62)
    clarinet.line('G4:8', p.bar(33), vel=50, check=False)
    violins.line(THEME, p.bar(17), octave=1, vel=66)
    violins.swell(p.bar(17), p.bar(19), 60, 110)

    block(pad, prog, Voicer('E3', 'E4', 3))
    pad.swell(0, p.bar(3), 40, 100)
    pad.swell(p.bar(31), p.bar(35), 100, 50)
    bassline(pizz, prog[:-1], rhythm=[(0, 1), (2.5, 1)], low='C2', high='B2')
    pizz.note(p.bar(33), 2, pitch('C2'), 58)

    p.rit(p.bar(32), p.bar(34), 80)
    p.finish(p.bar(35), tail=3.0, fade=6.0)
    return p
