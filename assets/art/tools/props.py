# Props, interface pieces and the app icon. Text is drawn by the engine, so every
# panel keeps a calm middle.
import math

from svg import Svg, path, rect, ellipse, circle, g, f, drop_d, rng_for
import girl

NAVY = "#2f3f58"
INK = "#44607c"
FRAME = "#7fa6c8"
WARM = "#f5cd62"
WARM_LINE = "#b07c2a"
WATER = "#8fd0ff"


def sparkle(x, y, r, col="#ffffff", op=1.0):
    d = (f"M{f(x)} {f(y - r)}Q{f(x + r * 0.18)} {f(y - r * 0.18)} {f(x + r)} {f(y)}"
         f"Q{f(x + r * 0.18)} {f(y + r * 0.18)} {f(x)} {f(y + r)}"
         f"Q{f(x - r * 0.18)} {f(y + r * 0.18)} {f(x - r)} {f(y)}"
         f"Q{f(x - r * 0.18)} {f(y - r * 0.18)} {f(x)} {f(y - r)}Z")
    return path(d, fill=col, op=op)


def water_drop(svg, gid, cx, cy, r, h, line=True):
    fill = svg.lg(gid, cx - r, cy - h, cx + r, cy + r, [(0, "#e9f7ff"), (0.5, "#9dd6fa"), (1, "#4f9fd6")])
    out = [path(drop_d(cx, cy, r, h), fill=fill,
                extra=f' stroke="#3f7fb0" stroke-width="{f(max(2, r * 0.09))}" stroke-linejoin="round"' if line else "")]
    out.append(path(f"M{f(cx - r * 0.55)} {f(cy - r * 0.05)}Q{f(cx - r * 0.55)} {f(cy - r * 0.75)} {f(cx - r * 0.1)} {f(cy - h * 0.62)}",
                    stroke="#ffffff", sw=r * 0.18, op=0.85))
    out.append(ellipse(cx + r * 0.35, cy + r * 0.45, r * 0.22, r * 0.12, "#ffffff", op=0.5))
    return "".join(out)


# ------------------------------------------------------------------ props

def fairy():
    svg = Svg(200, 200)
    svg.add(circle(100, 104, 96, svg.rg("halo", 100, 104, 96, [(0, "#fff6c8", 0.75), (0.45, "#bfe6ff", 0.35),
                                                              (1, "#bfe6ff", 0)])))
    wing = svg.lg("wing", 0, 40, 0, 140, [(0, "#ffffff", 0.9), (1, "#bfe3fb", 0.55)])
    for s in (1, -1):
        svg.add(g([path("M0 0C20 -44 70 -52 74 -24C78 4 40 14 0 8Z", fill=wing, stroke="#8ec3e6", sw=2.5),
                   path("M0 10C30 14 62 26 52 48C42 66 14 44 0 18Z", fill=wing, stroke="#8ec3e6", sw=2.5),
                   path("M8 2C30 -20 52 -30 62 -22", stroke="#ffffff", sw=3, op=0.8)],
                  transform=f"translate({100 + s * 20} 100) scale({s} 1)"))
    svg.add(water_drop(svg, "body", 100, 122, 40, 76))
    # face
    svg.add(ellipse(86, 122, 5.5, 7, "#274a6b"), ellipse(114, 122, 5.5, 7, "#274a6b"),
            circle(84, 119, 2.2, "#ffffff"), circle(112, 119, 2.2, "#ffffff"),
            path("M93 134Q100 141 107 134", stroke="#274a6b", sw=3),
            ellipse(76, 134, 7, 4, "#f39a98", op=0.6), ellipse(124, 134, 7, 4, "#f39a98", op=0.6))
    svg.add(sparkle(42, 52, 12), sparkle(160, 44, 9), sparkle(162, 160, 10, "#fff3b0"), sparkle(36, 150, 7, "#fff3b0"))
    return svg


def video():
    svg = Svg(200, 200)
    body = svg.lg("tv", 0, 50, 0, 180, [(0, "#f6fbff"), (1, "#cfe3f4")])
    scr = svg.lg("scr", 0, 70, 0, 160, [(0, "#3f6f96"), (1, "#2a4868")])
    svg.add(path("M74 56L52 20M126 56L150 24", stroke=INK, sw=6), circle(52, 20, 7, WARM), circle(150, 24, 7, WARM))
    svg.add(rect(18, 50, 164, 126, body, rx=28, extra=f' stroke="{FRAME}" stroke-width="6"'))
    svg.add(rect(34, 66, 132, 94, scr, rx=18))
    svg.add(path("M46 80Q60 72 80 74", stroke="#ffffff", sw=5, op=0.35))
    svg.add(path("M86 88L86 138L126 113Z", fill="#ffffff", extra=' stroke="#ffffff" stroke-width="8" stroke-linejoin="round"'))
    svg.add(rect(56, 174, 22, 14, INK, rx=5), rect(122, 174, 22, 14, INK, rx=5))
    # a drop as the reward badge
    svg.add(circle(160, 150, 32, "#ffffff", extra=f' stroke="{FRAME}" stroke-width="5"'))
    svg.add(water_drop(svg, "vd", 160, 158, 16, 30))
    return svg


def drop():
    svg = Svg(48, 96)
    svg.add(water_drop(svg, "d", 24, 70, 21, 64))
    return svg


def splash():
    svg = Svg(160, 80)
    col = "#d6efff"
    svg.add(ellipse(80, 66, 70, 8, "none", extra=' stroke="#bfe3fb" stroke-width="4" opacity="0.8"'),
            ellipse(80, 66, 40, 5, "none", extra=' stroke="#e6f6ff" stroke-width="3" opacity="0.8"'))
    svg.add(path("M52 66Q50 44 40 30M66 62Q66 40 62 22M94 62Q94 40 98 22M108 66Q110 44 120 30",
                 stroke=col, sw=5))
    for x, y, r in ((34, 22, 6), (60, 12, 5), (100, 12, 5), (126, 22, 6), (80, 30, 4), (20, 44, 4), (140, 44, 4)):
        svg.add(circle(x, y, r, "#e6f6ff", extra=' stroke="#8ec3e6" stroke-width="1.5"'))
    return svg


def bottle():
    """Horizontal glass tube. The engine's fill sits in the inner area x 36..790, y 40..120."""
    svg = Svg(900, 160)
    glass = svg.lg("glass", 0, 20, 0, 140, [(0, "#ffffff", 0.55), (0.35, "#e6f4ff", 0.18), (0.7, "#cfe6f7", 0.12),
                                            (1, "#a9cde6", 0.4)])
    body = "M76 22H770Q800 22 806 52L806 58H840V102H806L806 108Q800 138 770 138H76Q20 138 20 80Q20 22 76 22Z"
    svg.add(ellipse(440, 148, 400, 10, "#1c2433", op=0.18))
    svg.add(path(body, fill=glass))
    svg.add(path(body, stroke="#eaf6ff", sw=8), path(body, stroke="#6f95b8", sw=3, op=0.9))
    svg.add(path("M80 40H760", stroke="#ffffff", sw=8, op=0.7), path("M90 122H700", stroke="#ffffff", sw=3, op=0.35))
    cork = svg.lg("cork", 0, 46, 0, 114, [(0, "#d9ad7c"), (1, "#a87548")])
    svg.add(rect(836, 46, 50, 68, cork, rx=10, extra=' stroke="#7b5333" stroke-width="4"'),
            path("M850 60V100M866 56V104", stroke="#8e6240", sw=3, op=0.6))
    # measuring ticks along the tube
    svg.add(path("".join(f"M{x} 124V{132 if i % 2 else 128}" for i, x in enumerate(range(190, 780, 150))),
                 stroke="#6f95b8", sw=3, op=0.6))
    return svg


def notice():
    svg = Svg(700, 200)
    bgc = svg.lg("nb", 0, 20, 0, 180, [(0, "#fdfdfb"), (1, "#e4eef6")])
    svg.add(rect(14, 30, 672, 152, NAVY, rx=76, op=0.25))
    svg.add(rect(10, 20, 680, 150, bgc, rx=75, extra=f' stroke="{FRAME}" stroke-width="6"'))
    svg.add(rect(24, 32, 652, 126, "none", rx=63, extra=' stroke="#ffffff" stroke-width="3" opacity="0.9"'))
    svg.add(circle(95, 95, 58, svg.rg("nc", 95, 80, 70, [(0, "#fff7d8"), (1, "#f5d57c")]),
                   extra=f' stroke="{WARM_LINE}" stroke-width="4"'))
    svg.add(water_drop(svg, "nd", 95, 110, 26, 50))
    svg.add(sparkle(140, 52, 10), sparkle(628, 56, 9, "#f5cd62"), sparkle(650, 128, 6, "#bfe3fb"))
    return svg


def popup():
    svg = Svg(800, 400)
    bgc = svg.lg("pb", 0, 0, 0, 400, [(0, "#fdfcf8"), (1, "#e3edf5")])
    svg.add(rect(16, 26, 768, 366, NAVY, rx=40, op=0.28))
    svg.add(rect(10, 10, 780, 370, bgc, rx=40, extra=f' stroke="{FRAME}" stroke-width="6"'))
    clip = svg.clip("pc", rect(10, 10, 780, 370, "#fff", rx=40))
    band = svg.lg("band", 0, 10, 0, 96, [(0, "#7fb0c8"), (1, "#5f93ae")])
    svg.add(g([rect(10, 10, 780, 86, band),
               path("M10 96Q140 118 270 96T530 96T790 96V10H10Z", fill=band),
               path("M10 96Q140 118 270 96T530 96T790 96", stroke="#ffffff", sw=4, op=0.5)],
              extra=f' clip-path="{clip}"'))
    svg.add(rect(28, 28, 744, 334, "none", rx=28, extra=' stroke="#ffffff" stroke-width="3" opacity="0.8"'))
    for x, y, r in ((60, 330, 14), (740, 326, 12), (708, 300, 8), (92, 300, 8)):
        svg.add(path(drop_d(x, y, r, r * 2.2), fill="#bfe3fb", op=0.8))
    svg.add(sparkle(120, 52, 12), sparkle(680, 50, 14, "#fff3b0"), sparkle(720, 72, 7))
    return svg


# ------------------------------------------------------------------ interface

def textwindow():
    """Novel text window: a name tab at x 40..340, y 0..66 and the body from y 40."""
    svg = Svg(1000, 460)
    body = svg.lg("tw", 0, 40, 0, 460, [(0, "#26354c", 0.86), (1, "#1b2639", 0.9)])
    svg.add(rect(6, 40, 988, 414, body, rx=36))
    svg.add(rect(6, 40, 988, 414, "none", rx=36, extra=' stroke="#c9def0" stroke-width="4" opacity="0.75"'))
    svg.add(rect(22, 56, 956, 382, "none", rx=26, extra=' stroke="#ffffff" stroke-width="2" opacity="0.18"'))
    tab = svg.lg("tab", 0, 0, 0, 70, [(0, "#f6e2a8"), (1, "#e9c871")])
    svg.add(rect(40, 4, 300, 62, tab, rx=31, extra=f' stroke="{WARM_LINE}" stroke-width="3"'))
    svg.add(path("M760 420Q860 404 950 420", stroke="#c9def0", sw=3, op=0.35))
    for x, y, r in ((930, 90, 8), (956, 120, 5)):
        svg.add(path(drop_d(x, y, r, r * 2.2), fill="#c9def0", op=0.5))
    return svg


def usa():
    """Line-complete mark: a little water-drop rabbit."""
    svg = Svg(80, 80)
    fill = svg.lg("u", 20, 20, 60, 76, [(0, "#ffffff"), (1, "#bfe3fb")])
    svg.add(g([path("M30 36Q20 6 28 4Q36 4 37 34Z", fill=fill, stroke="#5f93ae", sw=3),
               path("M43 34Q46 4 54 6Q61 10 50 36Z", fill=fill, stroke="#5f93ae", sw=3),
               path("M31 30Q27 14 29 9M46 30Q50 16 53 11", stroke="#f4b6b6", sw=3)]))
    svg.add(path("M40 28C58 28 66 44 66 56C66 70 54 76 40 76C26 76 14 70 14 56C14 44 22 28 40 28Z", fill=fill,
                 stroke="#5f93ae", sw=3.5))
    svg.add(circle(32, 52, 3.6, "#2f4a66"), circle(48, 52, 3.6, "#2f4a66"), path("M37 60Q40 63 43 60", stroke="#2f4a66", sw=2.5),
            ellipse(26, 60, 4.5, 2.6, "#f39a98", op=0.7), ellipse(54, 60, 4.5, 2.6, "#f39a98", op=0.7),
            path("M22 44Q24 36 32 33", stroke="#ffffff", sw=3.5))
    return svg


def lock():
    svg = Svg(120, 120)
    metal = svg.lg("m", 0, 50, 0, 112, [(0, "#8fa7ba"), (1, "#5e7890")])
    svg.add(path("M36 56V40Q36 16 60 16Q84 16 84 40V56", stroke="#3f566b", sw=16),
            path("M36 56V40Q36 16 60 16Q84 16 84 40V56", stroke="#b7c8d6", sw=9))
    svg.add(rect(20, 50, 80, 62, metal, rx=16, extra=' stroke="#3f566b" stroke-width="5"'))
    svg.add(path("M30 62Q60 56 90 62", stroke="#ffffff", sw=4, op=0.45))
    svg.add(circle(60, 78, 9, "#2e3f52"), path("M60 82L60 96", stroke="#2e3f52", sw=8))
    return svg


def _button_base(svg):
    face = svg.lg("bf", 0, 10, 0, 150, [(0, "#f7fbff"), (1, "#d2e4f2")])
    return (circle(80, 86, 70, NAVY, op=0.3) + circle(80, 80, 70, face, extra=f' stroke="{FRAME}" stroke-width="6"') +
            path("M38 46Q80 18 122 46", stroke="#ffffff", sw=6, op=0.85))


def icon(kind):
    svg = Svg(160, 160)
    svg.add(_button_base(svg))
    L = dict(stroke=INK, sw=8)
    if kind == "shop":  # a small shop front with a striped awning
        svg.add(rect(46, 74, 68, 46, "#ffffff", rx=4, extra=f' stroke="{INK}" stroke-width="7"'),
                rect(66, 92, 28, 28, WARM, extra=f' stroke="{INK}" stroke-width="5"'))
        aw = ""
        for i in range(4):
            x = 40 + i * 20
            col = "#f5cd62" if i % 2 == 0 else "#ffffff"
            aw += path(f"M{x} 52H{x + 20}V72Q{x + 10} 84 {x} 72Z", fill=col)
        svg.add(aw, path("M40 52H120V72Q110 84 100 72Q90 84 80 72Q70 84 60 72Q50 84 40 72Z", stroke=INK, sw=6),
                path("M46 52L52 40H108L114 52", stroke=INK, sw=6))
    elif kind == "settings":  # gear
        teeth = ""
        for i in range(8):
            a = i * 45
            teeth += rect(72, 30, 16, 22, INK, rx=4, extra=f' transform="rotate({a} 80 80)"')
        svg.add(teeth, circle(80, 80, 34, INK), circle(80, 80, 14, "#eef5fb"))
    elif kind == "story":  # open book with a drop bookmark
        svg.add(path("M80 54Q60 42 36 46V112Q60 108 80 120Q100 108 124 112V46Q100 42 80 54Z", fill="#ffffff", **L),
                path("M80 54V120", **L),
                path("M48 64Q62 62 70 68M48 80Q62 78 70 84M90 68Q98 62 112 64M90 84Q98 78 112 80", stroke=INK, sw=4, op=0.6),
                path(drop_d(104, 104, 9, 20), fill=WARM, stroke=WARM_LINE, sw=3))
    elif kind == "home":  # house
        svg.add(path("M36 80L80 42L124 80", **L), path("M50 72V118H110V72", fill="#ffffff", **L),
                rect(70, 88, 20, 30, WARM, rx=3, extra=f' stroke="{INK}" stroke-width="5"'))
    elif kind == "music":  # two beamed notes
        svg.add(path("M62 106V50L110 40V96", stroke=INK, sw=8), path("M62 50L110 40V56L62 66Z", fill=INK, **L),
                ellipse(52, 108, 15, 11, INK, extra=' transform="rotate(-20 52 108)"'),
                ellipse(100, 98, 15, 11, INK, extra=' transform="rotate(-20 100 98)"'),
                circle(46, 104, 3, "#ffffff", op=0.6))
    return svg


def card():
    """Episode card: a picture slot at x 24..264, y 24..216 and room for a title on the right."""
    svg = Svg(900, 240)
    bgc = svg.lg("cb", 0, 0, 0, 240, [(0, "#fdfcf8"), (1, "#e4edf4")])
    svg.add(rect(10, 16, 884, 220, NAVY, rx=30, op=0.25))
    svg.add(rect(6, 6, 884, 220, bgc, rx=30, extra=f' stroke="{FRAME}" stroke-width="5"'))
    slot = svg.lg("slot", 0, 24, 0, 208, [(0, "#8ea8bf"), (1, "#5f7f9c")])
    svg.add(rect(24, 24, 240, 184, slot, rx=20))
    rng = rng_for("card")
    streaks = "".join(f"M{f(rng.uniform(30, 258))} {f(rng.uniform(30, 180))}l-3 {f(rng.uniform(14, 24))}" for _ in range(26))
    svg.add(path(streaks, stroke="#e6f0fa", sw=2.5, op=0.5))
    svg.add(rect(24, 24, 240, 184, "none", rx=20, extra=' stroke="#ffffff" stroke-width="4" opacity="0.7"'))
    svg.add(path("M300 168H860", stroke=FRAME, sw=3, op=0.5))
    for x, y, r in ((840, 54, 9), (864, 84, 6)):
        svg.add(path(drop_d(x, y, r, r * 2.2), fill="#bfe3fb"))
    return svg


# ------------------------------------------------------------------ app icon

def app_icon():
    svg = Svg(256, 256)
    bgc = svg.lg("ib", 0, 0, 0, 256, [(0, "#3b5173"), (1, "#6f93ad")])
    clip = svg.clip("ic", rect(0, 0, 256, 256, "#fff", rx=56))
    rng = rng_for("icon")
    streaks = "".join(f"M{f(rng.uniform(0, 256))} {f(rng.uniform(0, 240))}l-2 {f(rng.uniform(12, 22))}" for _ in range(40))
    inner = [rect(0, 0, 256, 256, bgc), circle(128, 150, 130, svg.rg("iglow", 128, 150, 130,
                                                                     [(0, "#ffe7b0", 0.45), (1, "#ffe7b0", 0)])),
             path(streaks, stroke="#e6f0fa", sw=2.5, op=0.45)]
    # her head and shoulders under the clear umbrella
    inner.append(path("M52 256Q54 214 96 204L160 204Q202 214 204 256Z", fill=girl.COAT, stroke=girl.COAT_LINE, sw=3))
    inner.append(path("M108 204L128 236L148 204Z", fill=girl.SHIRT))
    inner.append(path("M128 236L104 200Q84 206 76 222L112 244ZM128 236L152 200Q172 206 180 222L144 244Z",
                      fill=girl.COAT_HI, stroke=girl.COAT_LINE, sw=2.5))
    inner.append(girl.place_head(svg, "icon", 128, 150, 0.52, expr="emi", px=2.4))
    inner.append(g(girl.umbrella_canopy(svg, "icon", R=108, H=80), transform="translate(128 26)"))
    svg.add(g(inner, extra=f' clip-path="{clip}"'))
    svg.add(rect(2, 2, 252, 252, "none", rx=54, extra=' stroke="#ffffff" stroke-width="3" opacity="0.35"'))
    return svg
