# Stage and novel backgrounds, 1080 x 1920. The top and bottom 150 stay calm for the
# banners, and the middle (x 300..780, y 700..1500) stays quiet where the girl stands.
import math

from svg import Svg, path, rect, ellipse, circle, g, f, rain, rng_for, drop_d, use

W, H = 1080, 1920


def rain_layers(svg, rng, key, y0=150, y1=1770, n_far=260, n_near=70, col="#e6f0fa", op=(0.22, 0.35),
                slant=0.1, boxes=None):
    """Two depths of rain streaks; boxes limits them to parts of the picture."""
    boxes = boxes or [(0, y0, W, y1)]
    far, near = [], []
    area = sum((b[2] - b[0]) * (b[3] - b[1]) for b in boxes)
    for b in boxes:
        share = (b[2] - b[0]) * (b[3] - b[1]) / area
        far.append(rain(rng, int(n_far * share), b[0], b[1], b[2], b[3] - 30, 18, 34, slant))
        near.append(rain(rng, int(n_near * share), b[0], b[1], b[2], b[3] - 70, 50, 80, slant))
    return (path("".join(far), stroke=col, sw=2, op=op[0]) +
            path("".join(near), stroke=col, sw=3, op=op[1]))


def glow(svg, gid, cx, cy, r, col, op=0.6):
    fill = svg.rg(gid, cx, cy, r, [(0, col, op), (0.4, col, op * 0.45), (1, col, 0)])
    return circle(cx, cy, r, fill)


def reflection(svg, gid, x, y, w, h, col, op=0.5):
    """A soft light streak on wet ground, fading downwards."""
    fill = svg.lg(gid, 0, y, 0, y + h, [(0, col, op), (1, col, 0)])
    return rect(x - w / 2, y, w, h, fill, rx=w / 2, extra=f' filter="{svg.blur("soft6", 6)}"')


def ripple(cx, cy, r, col="#dfeaf4", op=0.45, sw=2.5):
    return (ellipse(cx, cy, r, r * 0.28, "none", op=op, extra=f' stroke="{col}" stroke-width="{sw}"') +
            ellipse(cx, cy, r * 0.5, r * 0.14, "none", op=op * 0.8, extra=f' stroke="{col}" stroke-width="{sw}"'))


def hydrangea(svg, rng, cx, cy, r, hue, n=26):
    """A round head of small four-petal florets; hue is (base, light, dark)."""
    base, light, dark = hue
    svg.symbol("floret", '<ellipse cy="-0.55" rx="0.42" ry="0.55"/><ellipse cy="0.55" rx="0.42" ry="0.55"/>'
               '<ellipse cx="-0.55" rx="0.55" ry="0.42"/><ellipse cx="0.55" rx="0.55" ry="0.42"/>'
               '<circle r="0.16" fill="#f4f0f6"/>')
    out = [circle(cx, cy, r, dark)]
    for _ in range(n):
        a = rng.uniform(0, math.tau)
        d = r * math.sqrt(rng.uniform(0, 1)) * 0.8
        x, y = cx + d * math.cos(a), cy + d * math.sin(a) * 0.9
        s = r * rng.uniform(0.2, 0.28)
        col = light if y < cy - r * 0.1 else base
        out.append(use("floret", f"translate({f(x)} {f(y)}) rotate({int(rng.uniform(0, 90))}) scale({f(s)})", col))
    return "".join(out)


def leaves(rng, cx, cy, w, h, col, dark, n=14):
    out = [ellipse(cx, cy, w / 2, h / 2, dark)]
    for _ in range(n):
        x = cx + rng.uniform(-w / 2, w / 2) * 0.9
        y = cy + rng.uniform(-h / 2, h / 2) * 0.8
        a = rng.uniform(-60, 60)
        out.append(f'<ellipse rx="26" ry="12" fill="{col}" transform="translate({f(x)} {f(y)}) rotate({int(a)})"/>')
    return "".join(out)


def tree(cx, base, r, col, dark, trunk="#4b4a4e"):
    return (rect(cx - r * 0.08, base - r * 1.3, r * 0.16, r * 1.3, trunk) +
            circle(cx, base - r * 1.6, r, dark) + circle(cx - r * 0.45, base - r * 1.35, r * 0.7, col) +
            circle(cx + r * 0.4, base - r * 1.9, r * 0.62, col) + circle(cx + r * 0.1, base - r * 1.5, r * 0.75, col, op=0.8))


def windows(rng, x0, y0, x1, y1, cols, rows, col, p=0.45, op=0.8):
    out = []
    cw = (x1 - x0) / cols
    rh = (y1 - y0) / rows
    for i in range(cols):
        for j in range(rows):
            if rng.random() < p:
                out.append(f"M{f(x0 + i * cw + cw * 0.2)} {f(y0 + j * rh + rh * 0.2)}h{f(cw * 0.6)}v{f(rh * 0.55)}h{f(-cw * 0.6)}Z")
    return path("".join(out), fill=col, op=op) if out else ""


def drip_lines(rng, xs, y0, y1, col="#eaf4ff"):
    """Drops falling in short dashes from the edge of an awning or eave."""
    out = []
    for x in xs:
        y = y0 + rng.uniform(0, 40)
        while y < y1:
            L = rng.uniform(14, 26)
            out.append(f"M{f(x)} {f(y)}l0 {f(L)}")
            y += L + rng.uniform(40, 120)
    return path("".join(out), stroke=col, sw=3, op=0.5)


# ------------------------------------------------------------------ 1: street at dusk

def haikei1():
    svg = Svg(W, H)
    rng = rng_for("haikei1")
    sky = svg.lg("sky", 0, 200, 0, 1120, [(0, "#343f60"), (0.45, "#66698c"), (0.8, "#b88f93"), (1, "#d9a58c")])
    svg.add(rect(0, 0, W, H, sky))
    # soft clouds
    svg.add(g([ellipse(260, 520, 380, 70, "#7d7b98", op=0.45), ellipse(820, 440, 420, 60, "#7a7a98", op=0.4),
               ellipse(600, 720, 500, 60, "#b18f9c", op=0.35)], extra=f' filter="{svg.blur("cloud", 24)}"'))
    # far city: two rows of roofs with a few warm windows, quieter in the middle
    far = ("M0 1120L0 880L90 880L90 840L190 840L190 930L270 930L270 990L350 990L350 1040L420 1040L420 1010"
           "L470 1010L470 1060L620 1060L620 1020L680 1020L680 980L760 980L760 930L850 930L850 860L960 860"
           "L960 820L1080 820L1080 1120Z")
    svg.add(path(far, fill="#5d6184"))
    svg.add(windows(rng, 0, 860, 340, 1100, 7, 6, "#ffd99a", 0.35, 0.55))
    svg.add(windows(rng, 760, 840, 1080, 1100, 7, 6, "#ffd99a", 0.35, 0.55))
    near = ("M0 1140L0 760L60 760L60 700L170 700L170 900L250 940L250 1060L330 1080L330 1140Z"
            "M760 1140L760 1070L840 1040L840 900L900 900L900 740L1080 740L1080 1140Z")
    svg.add(path(near, fill="#444a6a"))
    svg.add(windows(rng, 20, 780, 160, 1120, 3, 8, "#ffcf86", 0.5, 0.8))
    svg.add(windows(rng, 910, 770, 1070, 1120, 3, 8, "#ffcf86", 0.5, 0.8))
    # utility pole and street light on the right
    svg.add(rect(946, 380, 20, 820, "#2f344a"), rect(900, 430, 112, 10, "#2f344a"),
            path("M0 470Q500 520 946 436M0 520Q520 560 946 450", stroke="#2f344a", sw=2.5, op=0.7),
            path("M956 560Q956 520 900 520L880 520", stroke="#2f344a", sw=8),
            rect(856, 514, 44, 12, "#fff1c8", rx=6))
    svg.add(glow(svg, "lamp1", 878, 540, 170, "#ffe2a6", 0.55))
    # the street running away from us: far pavements, then the wet road between them
    svg.add(rect(0, 1110, W, 450, "#474c67"))
    svg.add(path("M0 1140L470 1122L0 1300Z", fill="#555a76"), path("M1080 1130L640 1122L1080 1290Z", fill="#555a76"))
    for x, w, h, col in ((300, 60, 34, "#ffd597"), (396, 40, 20, "#ffe0a8"), (680, 44, 22, "#ffd597"),
                         (760, 70, 40, "#f7c48c")):
        svg.add(rect(x, 1130 - h, w, h, col, op=0.7), rect(x - 4, 1130 - h - 6, w + 8, 7, "#3b4060"))
    road = svg.lg("road", 0, 1122, 0, 1560, [(0, "#454a64"), (1, "#2c3144")])
    svg.add(path("M500 1122L620 1122L1180 1560L-100 1560Z", fill=road))
    svg.add(path("M500 1122L-100 1560M620 1122L1180 1560", stroke="#7d829c", sw=4, op=0.6))
    for x, w, col, op in ((878, 40, "#ffd894", 0.5), (960, 36, "#ffcf86", 0.35), (330, 26, "#ffd597", 0.35),
                          (780, 30, "#f7c48c", 0.35), (700, 20, "#ffd597", 0.3)):
        svg.add(reflection(svg, f"rf{x}", x, 1130, w, 400, col, op))
    for i, y in enumerate((1150, 1186, 1240, 1320, 1440)):
        svg.add(path(f"M{560 - 3 - i * 5} {y}l{6 + i * 10} 0l{i * 4} {10 + i * 14}l{-(6 + i * 18)} 0Z",
                     fill="#d8dbe6", op=0.3))
    # the shop we shelter at: wall, lit display window and a paper lantern
    svg.add(rect(0, 300, 190, 1280, "#4d4a5b"), rect(170, 300, 22, 1280, "#3d3a4a"))
    disp = svg.lg("disp", 0, 700, 0, 1300, [(0, "#ffe3b0"), (1, "#f0ad6a")])
    svg.add(rect(14, 700, 150, 600, disp, rx=6), rect(14, 700, 150, 600, "none", rx=6,
                                                       extra=' stroke="#2e2b38" stroke-width="12"'),
            rect(14, 980, 150, 10, "#2e2b38"),
            path("M40 980L40 930Q40 900 70 900L80 900Q110 900 110 930L110 980Z", fill="#c98a5a", op=0.7),
            circle(136, 950, 26, "#d9a06a", op=0.7), rect(40, 1200, 100, 100, "#c98a5a", op=0.5))
    svg.add(glow(svg, "shopglow", 90, 1000, 420, "#ffcc88", 0.35))
    svg.add(path("M250 340L250 392", stroke="#2e2b38", sw=4))
    lant = svg.lg("lant", 200, 0, 300, 0, [(0, "#e7894e"), (0.5, "#ffd48a"), (1, "#e7894e")])
    svg.add(glow(svg, "lantglow", 250, 450, 150, "#ffc27a", 0.5))
    svg.add(rect(226, 388, 48, 12, "#2e2b38", rx=3), ellipse(250, 452, 44, 58, lant),
            path("M210 430Q250 424 290 430M206 452L294 452M210 474Q250 480 290 474", stroke="#c76b3a", sw=2.5, op=0.8),
            rect(226, 504, 48, 12, "#2e2b38", rx=3))
    # sidewalk in front: wet paving with a puddle
    walk = svg.lg("walk", 0, 1560, 0, 1920, [(0, "#5b6178"), (1, "#464b60")])
    svg.add(rect(0, 1560, W, 360, walk), rect(0, 1556, W, 16, "#777d94"))
    svg.add(path("M0 1660L1080 1660M0 1780L1080 1780M300 1572L240 1920M660 1572L720 1920M980 1572L1080 1700",
                 stroke="#3f4457", sw=3, op=0.6))
    pud = svg.lg("pud", 0, 1600, 0, 1700, [(0, "#9a8fa8", 0.6), (1, "#5d6482", 0.4)])
    svg.add(ellipse(820, 1640, 170, 30, pud), ripple(800, 1640, 60), ripple(880, 1646, 34))
    svg.add(reflection(svg, "walkglow", 90, 1590, 96, 200, "#ffc47e", 0.22))
    # rain, then the awning edge over our heads with drops falling from it
    svg.add(rain_layers(svg, rng, "r1", 340, 1560, 170, 36, op=(0.16, 0.26), boxes=[(190, 340, W, 1560)]))
    under = svg.lg("under", 0, 0, 0, 250, [(0, "#27303c"), (1, "#3c4a55")])
    svg.add(rect(0, 0, W, 250, under))
    stripes = []
    sw_ = 90
    for i in range(12):
        col = "#ece1c8" if i % 2 == 0 else "#4f8a8a"
        x = i * sw_
        stripes.append(path(f"M{x} 230L{x + sw_} 230L{x + sw_} 300Q{x + sw_ / 2} 346 {x} 300Z", fill=col))
    svg.add(g(stripes), rect(0, 222, W, 14, "#2b3440"))
    svg.add(path("".join(f"M{i * sw_} 300Q{i * sw_ + 45} 346 {(i + 1) * sw_} 300" for i in range(12)),
                 stroke="#2b3440", sw=3, op=0.6))
    svg.add(rect(0, 236, W, 22, "#000000", op=0.12))
    svg.add(drip_lines(rng, [45 + i * 90 for i in range(12)], 330, 760))
    return svg


# ------------------------------------------------------------------ 2: bus-stop shelter

HYD_BLUE = ("#8ea6d6", "#b6c7ea", "#5e6f9e")
HYD_VIOLET = ("#a893cf", "#c9b8e6", "#6e5f96")
HYD_PINK = ("#e3a3b8", "#f2c6d3", "#a56e86")


def haikei2():
    svg = Svg(W, H)
    rng = rng_for("haikei2")
    sky = svg.lg("sky", 0, 0, 0, 1080, [(0, "#7f92a6"), (0.6, "#a9b8c6"), (1, "#c9d3db")])
    svg.add(rect(0, 0, W, H, sky))
    svg.add(g([ellipse(300, 560, 420, 80, "#9aaabb", op=0.6), ellipse(800, 720, 460, 70, "#b7c4cf", op=0.6)],
              extra=f' filter="{svg.blur("cloud", 26)}"'))
    # across the road: hazy houses, a row of trees and a hedge
    svg.add(path("M0 1080L0 940L120 870L240 940L240 900L360 830L480 900L480 960L600 960L600 880L700 820"
                 "L800 880L800 940L920 860L1080 930L1080 1080Z", fill="#98a8b8"))
    svg.add(windows(rng, 20, 950, 240, 1060, 5, 3, "#ffe0a8", 0.4, 0.6))
    svg.add(windows(rng, 810, 950, 1080, 1060, 6, 3, "#ffe0a8", 0.4, 0.6))
    trees = []
    for x in range(-40, 1140, 110):
        r = rng.uniform(70, 100)
        trees.append(circle(x + rng.uniform(-20, 20), 1010 - rng.uniform(0, 40), r, "#7b958f"))
    svg.add(g(trees), rect(0, 1000, W, 90, "#6d8782"))
    svg.add(path("M0 1060Q60 1010 130 1040Q190 990 260 1036Q330 1000 400 1046L400 1080L0 1080Z"
                 "M680 1046Q760 996 840 1030Q920 990 990 1030Q1040 1006 1080 1020L1080 1080L680 1080Z",
                 fill="#5e7a76"))
    svg.add(rect(0, 1076, W, 18, "#8c9aa3"))
    # road
    road = svg.lg("road", 0, 1094, 0, 1390, [(0, "#7b8796"), (1, "#5c6876")])
    svg.add(rect(0, 1094, W, 296, road))
    svg.add(path("M0 1236L200 1236M320 1236L520 1236M640 1236L840 1236M960 1236L1160 1236",
                 stroke="#e9eef2", sw=8, op=0.55))
    for x, col in ((140, "#ffe0a8"), (900, "#ffe0a8"), (520, "#b9c9d6")):
        svg.add(reflection(svg, f"rf{x}", x, 1100, 40, 260, col, 0.35))
    for x, y, r in ((180, 1300, 50), (460, 1180, 36), (760, 1320, 60), (980, 1160, 30)):
        svg.add(ripple(x, y, r, op=0.35))
    # our side: curb, hydrangeas, the shelter floor with its yellow guide strip
    svg.add(rect(0, 1390, W, 22, "#a4adb6"), rect(0, 1412, W, 10, "#76808b"))
    floor = svg.lg("floor", 0, 1422, 0, 1920, [(0, "#8c949e"), (1, "#737b86")])
    svg.add(rect(0, 1422, W, 498, floor))
    svg.add(path("M0 1520L1080 1520M0 1660L1080 1660M180 1422L120 1920M540 1422L540 1920M900 1422L960 1920",
                 stroke="#6b737e", sw=3, op=0.5))
    svg.add(rect(0, 1570, W, 46, "#d8b95e"), rect(0, 1570, W, 46, "none",
                                                extra=' stroke="#b09545" stroke-width="3"'))
    dots = "".join(f"M{x} 1584h0M{x + 14} 1602h0" for x in range(10, W, 28))
    svg.add(path(dots, stroke="#c0a24f", sw=9))
    for x in (62, 1018):
        svg.add(reflection(svg, f"postref{x}", x, 1580, 40, 220, "#3f5863", 0.45))
    pud = svg.lg("pud", 0, 1460, 0, 1540, [(0, "#b9c6d2", 0.6), (1, "#8f9dab", 0.5)])
    svg.add(ellipse(230, 1490, 150, 24, pud), ripple(210, 1490, 46), ellipse(900, 1720, 120, 20, pud), ripple(920, 1720, 40))
    # bush of hydrangeas at the two ends of the curb
    svg.add(leaves(rng, 90, 1360, 260, 120, "#6f9a7c", "#557a63", 16), leaves(rng, 1000, 1360, 240, 110, "#6f9a7c", "#557a63", 14))
    for x, y, r, hue in ((40, 1330, 46, HYD_BLUE), (130, 1350, 40, HYD_VIOLET), (200, 1320, 36, HYD_BLUE),
                         (960, 1330, 44, HYD_PINK), (1050, 1345, 40, HYD_VIOLET), (880, 1350, 30, HYD_PINK)):
        svg.add(hydrangea(svg, rng, x, y, r, hue, 18))
    # bus-stop sign outside on the right: a plain round plate and a timetable board
    svg.add(rect(906, 640, 14, 740, "#5d6670"), circle(913, 640, 66, "#f4f6f7"),
            circle(913, 640, 66, "none", extra=' stroke="#4f8f95" stroke-width="14"'),
            rect(878, 610, 70, 46, "#4f8f95", rx=10), rect(886, 618, 24, 16, "#f4f6f7", rx=3),
            rect(916, 618, 24, 16, "#f4f6f7", rx=3), circle(892, 660, 7, "#4f8f95"), circle(934, 660, 7, "#4f8f95"),
            rect(868, 760, 90, 130, "#f1f3f4", rx=6, extra=' stroke="#5d6670" stroke-width="5"'),
            path("M882 790h62M882 812h62M882 834h48M882 856h56", stroke="#a7b0b8", sw=5))
    svg.add(rain_layers(svg, rng, "r2", 330, 1400, 190, 40, op=(0.22, 0.3), boxes=[(84, 330, 996, 1400)]))
    # the shelter: posts, a clear side panel, a bench, and the roof above
    glass = svg.lg("glass", 84, 600, 280, 1460, [(0, "#ffffff", 0.28), (1, "#cfe2ee", 0.14)])
    svg.add(rect(84, 560, 200, 940, glass), path("M104 720L220 600M104 840L264 680M140 1160L264 1040",
                                                    stroke="#ffffff", sw=5, op=0.35),
            rect(84, 560, 200, 940, "none", extra=' stroke="#5a7480" stroke-width="8"'))
    svg.add(rect(110, 1350, 16, 150, "#4c5a63"), rect(276, 1350, 16, 150, "#4c5a63"),
            rect(84, 1336, 236, 30, "#9b7a5e", rx=7), rect(84, 1336, 236, 9, "#bb9676", rx=4),
            rect(84, 1240, 236, 24, "#9b7a5e", rx=7), rect(84, 1280, 236, 24, "#9b7a5e", rx=7),
            ellipse(200, 1502, 140, 12, "#4a525c", op=0.25))
    post = svg.lg("post", 0, 0, 44, 0, [(0, "#3f5863"), (0.5, "#5f7c88"), (1, "#3f5863")])
    svg.add(g(rect(0, 300, 44, 1280, post), transform="translate(40 0)"),
            g(rect(0, 300, 44, 1280, post), transform="translate(996 0)"))
    roof = svg.lg("roof", 0, 0, 0, 300, [(0, "#3a4b55"), (0.5, "#56707b"), (1, "#7d98a3")])
    svg.add(rect(0, 0, W, 300, roof))
    svg.add(path("M0 150L1080 150M180 150L160 300M540 150L540 300M900 150L920 300", stroke="#344650", sw=8))
    svg.add(path("M0 176L1080 176", stroke="#ffffff", sw=3, op=0.18))
    svg.add(rect(0, 290, W, 44, "#34454f"), rect(0, 290, W, 8, "#6f8b97"))
    svg.add(drip_lines(rng, [60 + i * 80 for i in range(13)], 340, 820))
    return svg


# ------------------------------------------------------------------ 3: café window from inside

def glass_drops(svg, rng, x0, y0, x1, y1, n, avoid=None):
    """Beads of water on the pane, with a few running trails; fewer inside avoid."""
    svg.symbol("bead", '<circle r="1" fill-opacity="0.35"/><circle cx="-0.3" cy="-0.35" r="0.32" fill="#ffffff"/>'
               '<path d="M-0.75 0.4A0.9 0.9 0 0 0 0.75 0.4" fill="none" stroke="#ffffff" stroke-width="0.22" '
               'stroke-opacity="0.55"/>')
    out, trails = [], []
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        if avoid and avoid[0] < x < avoid[2] and avoid[1] < y < avoid[3] and rng.random() < 0.8:
            continue
        r = rng.choice((3, 3.5, 4, 5, 6, 8)) if rng.random() < 0.9 else rng.uniform(9, 12)
        out.append(use("bead", f"translate({f(x)} {f(y)}) scale({f(r)})", "#dceaf5"))
        if r > 6 and rng.random() < 0.6:
            L = rng.uniform(60, 200)
            trails.append(f"M{f(x)} {f(y - L)}q{f(rng.uniform(-6, 6))} {f(L / 2)} 0 {f(L - r)}")
    return path("".join(trails), stroke="#e5f0f8", sw=3, op=0.35) + "".join(out)


def haikei3():
    svg = Svg(W, H)
    rng = rng_for("haikei3")
    wall = svg.lg("wall", 0, 0, 0, H, [(0, "#5e4a42"), (0.5, "#6b544a"), (1, "#4a3a34")])
    svg.add(rect(0, 0, W, H, wall))
    svg.add(glow(svg, "lampwall", 860, 240, 520, "#ffc98a", 0.35))
    # the view through the glass, softly out of focus
    wx0, wy0, wx1, wy1 = 130, 250, 950, 1400
    clip = svg.clip("pane", rect(wx0, wy0, wx1 - wx0, wy1 - wy0, "#fff"))
    out = []
    out.append(rect(wx0, wy0, wx1 - wx0, wy1 - wy0,
                    svg.lg("street", 0, wy0, 0, wy1, [(0, "#6c7f96"), (0.55, "#8c9db0"), (0.7, "#7a8a9c"), (1, "#5d6b7c")])))
    blur = svg.blur("far", 10)
    out.append(g([path("M100 1100L100 560L300 560L300 640L380 640L380 1100Z", fill="#56677c"),
                  path("M700 1100L700 600L820 600L820 520L1000 520L1000 1100Z", fill="#51627a"),
                  path("M380 1100L380 820L470 780L560 820L560 1100Z", fill="#687a90"),
                  path("M560 1100L560 860L700 860L700 1100Z", fill="#5f7188"),
                  windows(rng, 120, 600, 300, 1080, 4, 9, "#ffd79a", 0.4, 0.7),
                  windows(rng, 720, 560, 990, 1080, 5, 10, "#ffd79a", 0.4, 0.7),
                  rect(100, 1090, 900, 320, "#4f5d6e"),
                  # a passer-by under a red umbrella
                  path("M250 1040Q300 990 350 1040Z", fill="#d8695e"), rect(296, 1040, 6, 60, "#3d4656"),
                  rect(284, 1060, 30, 70, "#3f485a", rx=12)],
                 extra=f' filter="{blur}"'))
    bok = []
    for _ in range(26):
        x, y = rng.uniform(wx0, wx1), rng.uniform(520, 1250)
        if 300 < x < 780 and 700 < y < 1250 and rng.random() < 0.7:
            continue
        col = rng.choice(("#ffd18a", "#ffe3b0", "#a9d6ec", "#f6b48e"))
        r = rng.uniform(16, 46)
        bok.append(circle(x, y, r, col, op=round(rng.uniform(0.18, 0.4), 2)))
    out.append(g(bok, extra=f' filter="{svg.blur("bokeh", 3)}"'))
    for x, col in ((200, "#ffd79a"), (860, "#ffd79a"), (560, "#a9d6ec")):
        out.append(reflection(svg, f"rf{x}", x, 1120, 50, 260, col, 0.4))
    out.append(rain_layers(svg, rng, "r3", wy0, wy1, 140, 24, op=(0.2, 0.26), boxes=[(wx0, wy0, wx1, wy1)]))
    out.append(rect(wx0, wy0, wx1 - wx0, wy1 - wy0, svg.lg("sheen", wx0, wy0, wx1, wy1,
                                                          [(0, "#ffffff", 0.12), (0.5, "#ffffff", 0), (1, "#ffffff", 0.06)])))
    out.append(glass_drops(svg, rng, wx0 + 10, wy0 + 10, wx1 - 10, wy1 - 10, 150, avoid=(300, 650, 780, 1350)))
    svg.add(g(out, extra=f' clip-path="{clip}"'))
    # window frame and transom
    wood = svg.lg("frame", 0, 0, 0, H, [(0, "#8a6a52"), (1, "#6c503e")])
    svg.add(path(f"M{wx0 - 30} {wy0 - 30}H{wx1 + 30}V{wy1 + 10}H{wx0 - 30}Z"
                 f"M{wx0} {wy0}V{wy1}H{wx1}V{wy0}Z", fill=wood, extra=' fill-rule="evenodd"'))
    svg.add(rect(wx0, 470, wx1 - wx0, 22, wood), rect(wx0, 470, wx1 - wx0, 5, "#a7856a"),
            rect(wx0 - 30, wy0 - 30, wx1 - wx0 + 60, 6, "#a7856a"))
    # curtains gathered at the sides
    for side in (0, 1):
        x = 40 if side == 0 else W - 40
        s = 1 if side == 0 else -1
        cur = svg.lg(f"cur{side}", x, 0, x + 200 * s, 0, [(0, "#d9c8b2"), (0.5, "#e8dccb"), (1, "#c9b59c")])
        d = (f"M{x} 180L{x + 170 * s} 180Q{x + 150 * s} 560 {x + 96 * s} 860Q{x + 80 * s} 900 {x + 104 * s} 940"
             f"Q{x + 150 * s} 1200 {x + 190 * s} 1440L{x} 1440Z")
        svg.add(path(d, fill=cur, stroke="#a8937a", sw=3))
        svg.add(path(f"M{x + 40 * s} 190Q{x + 50 * s} 560 {x + 40 * s} 880M{x + 80 * s} 200Q{x + 86 * s} 600 {x + 70 * s} 870"
                     f"M{x + 50 * s} 960Q{x + 70 * s} 1200 {x + 70 * s} 1430M{x + 100 * s} 980Q{x + 130 * s} 1200 {x + 140 * s} 1430",
                     stroke="#b9a389", sw=4, op=0.7))
        svg.add(rect(min(x, x + 110 * s), 880, 110, 30, "#8fb0a8", rx=12))
    svg.add(rect(0, 160, W, 22, "#3e302b"), rect(0, 160, W, 6, "#7a6152"))
    # sill with a cup of coffee and a small plant
    svg.add(rect(60, 1400, W - 120, 46, "#9a765a"), rect(60, 1400, W - 120, 8, "#c09a7a"),
            rect(76, 1446, W - 152, 14, "#3e302b", op=0.6))
    svg.add(ellipse(250, 1398, 70, 10, "#ece6dc"), path("M206 1320L294 1320L286 1386Q250 1400 214 1386Z", fill="#f3efe8",
                                                       stroke="#c8bfb2", sw=3),
            path("M292 1334Q326 1336 320 1356Q314 1374 288 1370", stroke="#f3efe8", sw=9),
            path("M292 1334Q326 1336 320 1356Q314 1374 288 1370", stroke="#c8bfb2", sw=3, op=0.5),
            rect(206, 1332, 88, 10, "#c9a06e", op=0.6),
            path("M232 1300Q222 1270 238 1248Q254 1226 242 1200M262 1300Q252 1276 266 1256", stroke="#ffffff", sw=5, op=0.3))
    svg.add(path("M820 1330L900 1330L890 1400L830 1400Z", fill="#c9795a", stroke="#9e5a42", sw=3),
            rect(814, 1322, 92, 16, "#d58a6a", rx=4),
            path("M860 1322Q820 1260 792 1262Q820 1240 860 1300Q850 1220 874 1196Q880 1250 866 1310"
                 "Q900 1240 934 1240Q910 1272 868 1324Z", fill="#6f9a7c", stroke="#4d7459", sw=3))
    # wainscot below the window
    svg.add(rect(0, 1460, W, 460, "#4a3730"))
    svg.add(path("M40 1500H520V1740H40ZM560 1500H1040V1740H560Z", fill="none", stroke="#3a2b25", sw=6))
    svg.add(path("M44 1504H516M564 1504H1036", stroke="#6a5044", sw=3, op=0.6))
    # pendant lamp
    svg.add(path("M880 0L880 210", stroke="#2e2420", sw=3),
            path("M836 270Q840 214 880 210Q920 214 924 270Z", fill="#d9a25a", stroke="#8a6032", sw=3),
            ellipse(880, 270, 44, 8, "#ffe9b8"))
    svg.add(glow(svg, "lamp", 880, 280, 240, "#ffd79a", 0.55))
    return svg


# ------------------------------------------------------------------ 4: park, from inside the gazebo

def haikei4():
    svg = Svg(W, H)
    rng = rng_for("haikei4")
    sky = svg.lg("sky", 0, 0, 0, 1120, [(0, "#7d9294"), (0.6, "#a9bbb7"), (1, "#cbd7d1")])
    svg.add(rect(0, 0, W, H, sky))
    # layers of trees fading into the mist
    far = []
    for x in range(-60, 1160, 90):
        far.append(circle(x + rng.uniform(-20, 20), 960 - rng.uniform(0, 60), rng.uniform(80, 110), "#9cb0ab"))
    svg.add(g(far), rect(0, 940, W, 160, "#9cb0ab"))
    mid = []
    for x in range(-40, 1160, 130):
        if 360 < x < 720:
            continue
        mid.append(tree(x + rng.uniform(-20, 20), 1110, rng.uniform(70, 95), "#7f9b90", "#6c877d", "#5d6e6a"))
    svg.add(g(mid), rect(0, 1080, W, 40, "#78948a"))
    svg.add(rect(0, 900, W, 240, svg.lg("mist", 0, 900, 0, 1140, [(0, "#d6e0dc", 0), (1, "#d6e0dc", 0.55)])))
    # a small vermilion bridge on the far bank and a park lamp
    svg.add(path("M110 1100Q230 1010 350 1100", stroke="#c8684f", sw=12),
            path("M110 1084Q230 994 350 1084", stroke="#c8684f", sw=6),
            path("M150 1080L150 1100M190 1058L190 1090M230 1048L230 1084M270 1058L270 1090M310 1078L310 1100",
                 stroke="#c8684f", sw=5))
    svg.add(rect(862, 900, 10, 220, "#4c5a5a"), rect(848, 880, 38, 30, "#f9e3ae", rx=8),
            path("M844 882L867 862L890 882Z", fill="#4c5a5a"))
    svg.add(glow(svg, "plamp", 867, 896, 130, "#ffe2a6", 0.55))
    # pond with the rain on it
    pond = svg.lg("pond", 0, 1120, 0, 1400, [(0, "#b5c6c3"), (0.3, "#8ea5a6"), (1, "#6f8a8f")])
    svg.add(path("M0 1120L1080 1120L1080 1380Q540 1420 0 1380Z", fill=pond))
    svg.add(g([ellipse(230, 1170, 200, 40, "#7f9b90", op=0.5), ellipse(900, 1170, 220, 46, "#7f9b90", op=0.5),
               rect(856, 1130, 24, 90, "#f9e3ae", op=0.35)], extra=f' filter="{svg.blur("mirror", 8)}"'))
    for _ in range(18):
        x, y = rng.uniform(20, 1060), rng.uniform(1150, 1370)
        svg.add(ripple(x, y, rng.uniform(14, 40), op=0.35, sw=2))
    # near bank: grass, stones and hydrangeas either side
    svg.add(path("M0 1370Q540 1410 1080 1370L1080 1560L0 1560Z", fill="#6e8c78"))
    svg.add(path("M0 1392Q540 1430 1080 1392", stroke="#86a48e", sw=6, op=0.7))
    svg.add(ellipse(460, 1440, 56, 16, "#9aa5a2"), ellipse(620, 1470, 64, 18, "#9aa5a2"), ellipse(540, 1520, 70, 20, "#a7b1ae"))
    svg.add(leaves(rng, 150, 1440, 320, 130, "#6f9a7c", "#557a63", 18), leaves(rng, 940, 1440, 300, 120, "#6f9a7c", "#557a63", 16))
    for x, y, r, hue in ((70, 1410, 44, HYD_VIOLET), (160, 1396, 40, HYD_BLUE), (250, 1420, 38, HYD_VIOLET),
                         (860, 1410, 40, HYD_BLUE), (950, 1390, 44, HYD_PINK), (1040, 1420, 40, HYD_BLUE)):
        svg.add(hydrangea(svg, rng, x, y, r, hue, 18))
    svg.add(rain_layers(svg, rng, "r4", 330, 1560, 190, 36, op=(0.2, 0.28), boxes=[(100, 330, 980, 1560)]))
    # gazebo: floor, low rails at the sides, pillars, and the roof over us
    floor = svg.lg("floor", 0, 1560, 0, 1920, [(0, "#8a7160"), (1, "#6a5547")])
    svg.add(rect(0, 1560, W, 360, floor))
    svg.add(path("M0 1600H1080M0 1660H1080M0 1740H1080M0 1840H1080", stroke="#5e4b3f", sw=4, op=0.6))
    svg.add(rect(0, 1556, W, 10, "#a88b76"))
    for x0, x1 in ((100, 300), (780, 980)):
        svg.add(rect(x0, 1420, x1 - x0, 22, "#7a5e4a"), rect(x0, 1420, x1 - x0, 6, "#9e7f68"),
                rect(x0, 1500, x1 - x0, 14, "#6c523f"))
        svg.add(path("".join(f"M{x} 1442V1556" for x in range(x0 + 30, x1, 44)), stroke="#6c523f", sw=12))
    pil = svg.lg("pil", 0, 0, 74, 0, [(0, "#5a4334"), (0.45, "#84644e"), (1, "#5a4334")])
    svg.add(g(rect(0, 300, 74, 1266, pil), transform="translate(30 0)"),
            g(rect(0, 300, 74, 1266, pil), transform="translate(976 0)"))
    roof = svg.lg("roof", 0, 0, 0, 300, [(0, "#3b302a"), (1, "#5c4a3e")])
    svg.add(rect(0, 0, W, 300, roof))
    svg.add(path("".join(f"M{540 + (x - 540) * 0.25} 150L{x} 300" for x in range(-60, 1200, 120)),
                 stroke="#2f2621", sw=10, op=0.8))
    svg.add(rect(0, 140, W, 16, "#2f2621"))
    svg.add(rect(0, 290, W, 40, "#4a3a30"), rect(0, 290, W, 7, "#7c6150"), rect(0, 330, W, 8, "#2f2621", op=0.5))
    svg.add(drip_lines(rng, [50 + i * 82 for i in range(13)], 340, 760))
    return svg


# ------------------------------------------------------------------ novel: under the awning of the shut shop
# Her grandmother's umbrella shop, shut: the faded sign, the shutter with its notice, the
# tin awning over our heads with the rain running off its edge, and the street beyond
# with the vending machine. The girl stands in the middle (x 320..760 is mostly hers).

def corrugated(x0, y0, x1, y1, pitch, light, dark, vertical=False):
    """Ridged tin or shutter slats: alternating light and dark bands."""
    out = []
    if vertical:
        x = x0
        while x < x1:
            out.append(rect(x, y0, pitch * 0.5, y1 - y0, light))
            out.append(rect(x + pitch * 0.5, y0, pitch * 0.5, y1 - y0, dark))
            x += pitch
    else:
        y = y0
        while y < y1:
            out.append(rect(x0, y, x1 - x0, pitch * 0.55, light))
            out.append(rect(x0, y + pitch * 0.55, x1 - x0, pitch * 0.45, dark))
            y += pitch
    return "".join(out)


def runoff(rng, xs, y0, y1, col="#eaf4ff"):
    """Water running off the edge in thin unbroken strings that break into drops low down."""
    out = []
    for x in xs:
        wob = rng.uniform(-4, 4)
        mid = y0 + (y1 - y0) * rng.uniform(0.55, 0.8)
        out.append(f"M{f(x)} {f(y0)}Q{f(x + wob)} {f((y0 + mid) / 2)} {f(x + wob * 0.5)} {f(mid)}")
        y = mid + 20
        while y < y1:
            out.append(f"M{f(x + wob * 0.5)} {f(y)}l0 {f(rng.uniform(14, 24))}")
            y += rng.uniform(30, 70)
    return path("".join(out), stroke=col, sw=4, op=0.55)


def novel_default():
    svg = Svg(W, H)
    rng = rng_for("novel_default")
    # the street beyond: a grey sky, the houses across the road, the wet road
    sky = svg.lg("sky", 0, 0, 0, 1100, [(0, "#7d8c9c"), (1, "#b4c0c8")])
    svg.add(rect(0, 0, W, H, sky))
    svg.add(path("M640 1180L640 720L760 660L880 720L880 640L1000 600L1080 640L1080 1180Z", fill="#8d9aa7"))
    svg.add(windows(rng, 650, 740, 1070, 1160, 6, 6, "#ffe0a8", 0.35, 0.55))
    svg.add(rect(986, 360, 18, 860, "#59636f"), rect(950, 410, 90, 9, "#59636f"),
            path("M640 470Q820 500 995 420M640 520Q830 540 995 436", stroke="#59636f", sw=2.5, op=0.7))
    road = svg.lg("road", 0, 1180, 0, 1600, [(0, "#6f7a86"), (1, "#4c5560")])
    svg.add(rect(600, 1180, W - 600, 420, road), rect(600, 1176, W - 600, 10, "#98a3ad"))
    # the vending machine across the way, the one light in the street
    vm = svg.lg("vm", 0, 880, 0, 1300, [(0, "#f4f8fb"), (1, "#d6e2ea")])
    svg.add(glow(svg, "vmglow", 960, 1080, 300, "#e8f4ff", 0.45))
    svg.add(rect(880, 880, 170, 330, "#c8d3da", rx=6), rect(892, 894, 146, 180, vm, rx=4),
            path("".join(f"M{900 + i * 24} {910 + j * 54}h16v34h-16Z" for i in range(6) for j in range(3)),
                 fill="#8fb3d9", op=0.7),
            rect(896, 1090, 138, 40, "#3c4650", rx=3), rect(940, 1150, 60, 24, "#2d343c", rx=3))
    svg.add(reflection(svg, "vmrf", 960, 1220, 120, 330, "#e8f4ff", 0.4))
    svg.add(rain_layers(svg, rng, "rs", 300, 1560, 150, 34, op=(0.2, 0.3), boxes=[(640, 300, W, 1560)]))
    # the post that holds the awning up, between the shop and the street
    post = svg.lg("post", 780, 0, 826, 0, [(0, "#4a4f57"), (0.5, "#6d737b"), (1, "#43484f")])
    svg.add(rect(780, 240, 46, 1400, post))
    # the shop front: a plastered wall, the sign board and the shutter
    svg.add(rect(0, 240, 780, 1400, "#8a8176"), rect(0, 240, 780, 1400, "#5b5248", op=0.35))
    board = svg.lg("board", 0, 250, 0, 470, [(0, "#cfc2a4"), (1, "#b3a587")])
    svg.add(rect(20, 262, 720, 196, board, rx=6, extra=' stroke="#5a4a38" stroke-width="10"'))
    svg.add(path("M40 300Q300 290 700 312M40 420Q360 430 700 410", stroke="#9a8b6e", sw=5, op=0.5))
    # the shop's name has weathered away; only 傘 can still be read, the rest are stains
    svg.add(g([f'<text x="200" y="408" font-family="IPAexGothic" font-size="128" font-weight="bold" '
               f'fill="#3f3326" fill-opacity="0.62">傘</text>'], extra=f' filter="{svg.blur("faded", 1.6)}"'))
    stains = []
    for cx in (124, 414, 564):
        for _ in range(5):
            x, y = cx + rng.uniform(-50, 40), 300 + rng.uniform(0, 90)
            stains.append(f"M{f(x)} {f(y)}l{f(rng.uniform(-10, 40))} {f(rng.uniform(-6, 30))}")
    svg.add(path("".join(stains), stroke="#3f3326", sw=12, op=0.1, extra=f' filter="{svg.blur("faded2", 3)}"'))
    for x, y, h in ((120, 458, 60), (430, 458, 90), (660, 458, 46)):
        svg.add(path(f"M{x} {y}q4 {h * 0.5} 0 {h}", stroke="#7a5a3a", sw=6, op=0.35))
    shutter = svg.lg("shutter", 0, 480, 0, 1620, [(0, "#9aa3ab"), (1, "#7b848d")])
    svg.add(rect(30, 480, 700, 1140, shutter))
    svg.add(corrugated(30, 480, 730, 1600, 26, "#a7afb7", "#79828b"))
    svg.add(rect(30, 480, 700, 1140, svg.lg("shutsh", 30, 0, 730, 0, [(0, "#000000", 0.18), (0.5, "#000000", 0),
                                                                       (1, "#000000", 0.22)])))
    svg.add(rect(18, 470, 26, 1160, "#5f666e"), rect(716, 470, 26, 1160, "#5f666e"))
    svg.add(rect(30, 1590, 700, 30, "#626a72"), rect(340, 1560, 90, 24, "#4a5058", rx=6))
    for x, y, h in ((90, 900, 260), (610, 700, 380), (420, 1240, 240)):
        svg.add(path(f"M{x} {y}q-6 {h * 0.5} 4 {h}", stroke="#8a5a3a", sw=10, op=0.22))
    # the notice taped to the shutter (「今月末をもって…」), too far off to read
    svg.add(g([rect(-80, -110, 160, 220, "#f4f1e8", extra=' stroke="#c9c3b2" stroke-width="2"'),
               path("M-56 -70h112M-56 -40h112M-56 -10h90M-56 20h112M-56 50h70", stroke="#6a6a6a", sw=5, op=0.45),
               rect(-20, -118, 40, 14, "#e8dfa8", op=0.8)], transform="translate(130 1010) rotate(-3)"))
    # the pavement under the awning, wet where the runoff lands
    walk = svg.lg("walk", 0, 1620, 0, 1920, [(0, "#7a7f86"), (1, "#5a5f66")])
    svg.add(rect(0, 1620, W, 300, walk), rect(0, 1616, W, 10, "#9aa0a6"))
    svg.add(path("M0 1700L1080 1700M260 1626L200 1920M620 1626L660 1920", stroke="#555a61", sw=3, op=0.6))
    svg.add(ellipse(860, 1660, 200, 24, "#a9b6c2", op=0.4), ripple(820, 1660, 50), ripple(930, 1664, 30))
    # the tin awning over our heads: corrugations running out towards the street, a rusty edge
    svg.add(rect(0, 0, W, 250, "#4d535a"))
    ribs = []
    for i in range(-2, 26):
        x0 = i * 48
        ribs.append(f"M{f(540 + (x0 - 540) * 0.55)} 0L{f(x0)} 236L{f(x0 + 24)} 236L{f(540 + (x0 + 24 - 540) * 0.55)} 0Z")
    svg.add(path("".join(ribs), fill="#6a7179"))
    svg.add(rect(0, 0, W, 250, svg.lg("tinsh", 0, 0, 0, 250, [(0, "#000000", 0.45), (1, "#000000", 0)])))
    svg.add(rect(0, 222, W, 28, "#6b4a36"), rect(0, 222, W, 6, "#9a7052"), rect(0, 250, W, 8, "#000000", op=0.2))
    svg.add(path("M80 236l10 14M300 236l8 12M520 236l12 14M760 236l8 12M980 236l10 14", stroke="#a4643a", sw=6, op=0.5))
    # the runoff is heaviest where the corrugations dip, at a few places along the edge
    svg.add(runoff(rng, [60, 204, 348, 444, 636, 828, 972, 1044], 252, 1620))
    svg.add(drip_lines(rng, [60 + i * 96 for i in range(11)], 262, 1600))
    return svg


# ------------------------------------------------------------------ novel Haikei2: inside the shop
# The shutter is up: a dark, dusty room, a wall of old umbrellas hung on rails, the ledger
# on the counter, and one bare bulb whose light shows the dust.

UMB_COLOURS = ("#8c4a44", "#3f4f72", "#5b6f52", "#a08048", "#4a4448", "#7a5a72", "#6a7f8a", "#9a6a48")


def hung_umbrella(x, y, L, w, col, rng):
    """A closed umbrella hanging from a rail by its crook: the crook at (x, y), the tip below."""
    tip = y + L
    body = (f"M{f(x)} {f(y + 40)}C{f(x + w * 0.55)} {f(y + 60)} {f(x + w * 0.5)} {f(y + L * 0.7)} {f(x + 3)} {f(tip - 16)}"
            f"L{f(x - 3)} {f(tip - 16)}C{f(x - w * 0.5)} {f(y + L * 0.7)} {f(x - w * 0.55)} {f(y + 60)} {f(x)} {f(y + 40)}Z")
    folds = (f"M{f(x - w * 0.2)} {f(y + 70)}Q{f(x - w * 0.15)} {f(y + L * 0.55)} {f(x - 1)} {f(tip - 24)}"
             f"M{f(x + w * 0.22)} {f(y + 70)}Q{f(x + w * 0.12)} {f(y + L * 0.6)} {f(x + 1)} {f(tip - 24)}")
    crook = f"M{f(x)} {f(y + 44)}L{f(x)} {f(y + 14)}Q{f(x)} {f(y - 12)} {f(x - 16)} {f(y - 12)}Q{f(x - 30)} {f(y - 12)} {f(x - 30)} {f(y + 4)}"
    band = rect(x - w * 0.32, y + 92 + rng.uniform(0, 30), w * 0.64, 8, "#000000", op=0.25)
    return (path(crook, stroke="#2a1e18", sw=9) + path(crook, stroke="#6a4a32", sw=5) +
            path(body, fill=col, stroke="#1e1816", sw=2.5) + path(folds, stroke="#000000", sw=2.5, op=0.25) + band +
            path(f"M{f(x)} {f(tip - 18)}L{f(x)} {f(tip)}", stroke="#b9b2a4", sw=4))


def novel_shop_inside():
    svg = Svg(W, H)
    rng = rng_for("novel_shop_inside")
    wall = svg.lg("wall", 0, 0, 0, H, [(0, "#2a221f"), (0.5, "#352a24"), (1, "#211a17")])
    svg.add(rect(0, 0, W, H, wall))
    # ceiling beams
    svg.add(rect(0, 0, W, 150, "#1a1412"), rect(0, 140, W, 22, "#3a2c24"), rect(0, 140, W, 5, "#55402f"))
    svg.add(path("".join(f"M{x} 0V140" for x in range(60, W, 240)), stroke="#2e2420", sw=30))
    # the wall of umbrellas: three rails across the back wall, an umbrella on every hook
    for row, (ry, L, w) in enumerate(((300, 330, 62), (700, 340, 64), (1100, 320, 60))):
        svg.add(rect(0, ry - 16, W, 12, "#4a3a2e"), rect(0, ry - 16, W, 3, "#6e5642"))
        x = 40 + row * 20
        while x < W + 40:
            col = rng.choice(UMB_COLOURS)
            svg.add(hung_umbrella(x, ry, L + rng.uniform(-30, 20), w + rng.uniform(-8, 8), col, rng))
            x += rng.uniform(62, 80)
    # the wall shows between and behind them as old plaster
    svg.add(rect(0, 160, W, 1500, svg.lg("wallfade", 0, 160, 0, 1660, [(0, "#000000", 0.1), (1, "#000000", 0.45)])))
    # the counter on the right with the ledger of lent umbrellas, an umbrella stand on the left
    top = svg.lg("counter", 0, 1180, 0, 1240, [(0, "#6e5240"), (1, "#4e3a2e")])
    svg.add(rect(720, 1180, 360, 60, top), rect(720, 1240, 360, 420, "#3a2c24"), rect(720, 1180, 360, 6, "#8a6a52"))
    svg.add(g([rect(-70, -10, 140, 20, "#d9d0bc", rx=3), path("M0 -10V10", stroke="#8a7e68", sw=3),
               rect(-74, 6, 148, 8, "#5a3a30", rx=2)], transform="translate(900 1176) rotate(-4)"))
    for x, col, L in ((92, "#3f4f72", 300), (132, "#8c4a44", 330), (170, "#5b6f52", 290), (208, "#a08048", 320)):
        svg.add(hung_umbrella(x, 1330 - L, L, 46, col, rng))
    svg.add(rect(40, 1300, 200, 360, "#4a3a30", rx=10), ellipse(140, 1300, 100, 20, "#2a201b", op=0.6))
    svg.add(rect(0, 1660, W, 260, "#1c1614"), rect(0, 1656, W, 8, "#3a2c24"))
    # darkness everywhere the bulb does not reach
    svg.add(rect(0, 0, W, H, svg.rg("dark", 780, 300, 1300, [(0, "#000000", 0), (0.45, "#000000", 0.25),
                                                           (1, "#000000", 0.75)])))
    # one bare bulb on its cord, its light, and the dust shining in it
    bx, by = 780, 290
    svg.add(path(f"M{bx} 0L{bx} {by - 34}", stroke="#111111", sw=4), rect(bx - 12, by - 40, 24, 22, "#3a3430", rx=3))
    svg.add(glow(svg, "bulbglow", bx, by, 560, "#ffd08a", 0.55))
    cone = svg.lg("cone", 0, by, 0, 1500, [(0, "#ffe2b0", 0.28), (1, "#ffe2b0", 0)])
    svg.add(path(f"M{bx - 30} {by}L{bx - 520} 1500L{bx + 420} 1500L{bx + 30} {by}Z", fill=cone,
                 extra=f' filter="{svg.blur("conesoft", 18)}"'))
    svg.add(ellipse(bx, by, 22, 26, "#fff4d6"), ellipse(bx, by, 12, 14, "#ffffff"))
    dust = []
    for _ in range(420):
        t = rng.random() ** 0.8
        y = by + 40 + t * 1200
        half = 30 + t * 470
        x = bx + rng.uniform(-half, half * 0.85)
        r = rng.choice((1.5, 2, 2, 2.5, 3, 4)) if rng.random() < 0.93 else rng.uniform(5, 7)
        dust.append(circle(x, y, r, "#fff1cf", op=round(rng.uniform(0.25, 0.85) * (1 - t * 0.6), 2)))
    svg.add(g(dust))
    sparkle = []
    for _ in range(14):
        x, y = bx + rng.uniform(-300, 260), by + rng.uniform(120, 800)
        s = rng.uniform(6, 12)
        sparkle.append(path(f"M{f(x - s)} {f(y)}L{f(x + s)} {f(y)}M{f(x)} {f(y - s)}L{f(x)} {f(y + s)}",
                            stroke="#fff6dc", sw=2, op=0.7))
    svg.add(g(sparkle))
    return svg


def build(name):
    return globals()[name]()
