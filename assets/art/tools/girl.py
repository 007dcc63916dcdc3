# The girl who shelters from the rain with the player: short navy-black bob, a yellow
# drop-shaped hair clip, a soft yellow raincoat, teal rain boots and a navy shoulder bag,
# where her yellow folding umbrella stays: she holds no umbrella, except in the one stage
# pose that shows the last rain, when she opens it at last.
# The head is drawn once in its own units (face about 200 wide, chin at y=112) and placed
# with a transform; the novel bust-up and the four stage poses share it.
from svg import Svg, path, rect, ellipse, circle, g, f, drop_d

HAIR = "#2f3249"
HAIR_HI = "#545c84"
HAIR_LINE = "#1d1e2f"
SKIN = "#fde9de"
SKIN_SH = "#f4cdbd"
SKIN_LINE = "#c98e7b"
COAT = "#f5cd62"
COAT_SH = "#e3ae45"
COAT_HI = "#fbe49f"
COAT_LINE = "#b07c2a"
SHIRT = "#f7f4ef"
SHIRT_SH = "#dcdde6"
TIGHTS = "#3f4760"
TIGHTS_LINE = "#262b3c"
BOOT = "#4f9097"
BOOT_SH = "#3c767d"
BOOT_LINE = "#2b5459"
SOLE = "#e9eef0"
CLIP = "#f7c63f"
CLIP_LINE = "#c08f1d"
LASH = "#342b3f"
IRIS_TOP = "#2b3553"
IRIS_BOT = "#739bbd"
MOUTH = "#b2524f"
MOUTH_IN = "#8f3440"
TONGUE = "#e57e7f"
BLUSH = "#f39a98"
UMB_LINE = "#eaf6ff"
FOLD = "#f8d648"        # her folding umbrella, "too yellow"
FOLD_SH = "#e2b532"
FOLD_LINE = "#a9801c"
BAG = "#41577c"
BAG_SH = "#324563"
BAG_HI = "#5b739b"
BAG_LINE = "#1f2a40"
HANDLE = "#8b5d3f"
HANDLE_LINE = "#5c3a25"


# ---------------------------------------------------------------- head

FACE_D = ("M-92 -40C-94 30 -62 90 0 110C62 90 94 30 92 -40"
          "C92 -110 -92 -110 -92 -40Z")
BACK_HAIR_D = ("M0 -144C80 -144 122 -98 122 -26C122 30 130 76 126 102"
               "Q116 122 92 112L-92 112Q-116 122 -126 102C-130 76 -122 30 -122 -26"
               "C-122 -98 -80 -144 0 -144Z")


def _fringe():
    # soft strands swept a little to the viewer's left, each tip rounded
    tips = [(70, -12), (40, -6), (6, -2), (-32, -8), (-68, -13)]
    notches = [(58, -46), (26, -50), (-14, -48), (-50, -44)]
    d = "M86 -24"
    prev = (86, -24)
    for i, t in enumerate(tips):
        d += f"Q{f(t[0] + 12)} {f(t[1] - 1)} {f(t[0])} {f(t[1])}"
        nxt = notches[i] if i < len(notches) else (-86, -24)
        d += f"Q{f(t[0] - 8)} {f(t[1])} {f(nxt[0])} {f(nxt[1])}"
    return d


FRONT_HAIR_D = ("M-110 -70C-94 -126 -48 -148 0 -148C48 -148 94 -126 110 -70"
                "C122 -20 120 50 104 106Q84 62 82 4Q82 -12 86 -24"
                + _fringe()[len("M86 -24"):] +
                "Q-82 -12 -82 4Q-84 62 -104 106C-120 50 -122 -20 -110 -70Z")


def _eye_open(svg, key, ex, ey, side, look, squint=0.0):
    """An open eye. side=-1 for the eye on the viewer's left (outer corner at -x)."""
    lx, ly = look
    top = ey - 22 + squint * 3
    white = (f"M{f(ex - 22 * side)} {f(ey - 5)}Q{f(ex - 2 * side)} {f(top - 6)} {f(ex + 21 * side)} {f(ey - 3)}"
             f"Q{f(ex + 23 * side)} {f(ey + 12)} {f(ex + 16 * side)} {f(ey + 20)}"
             f"Q{f(ex)} {f(ey + 27 - squint * 8)} {f(ex - 16 * side)} {f(ey + 18)}"
             f"Q{f(ex - 24 * side)} {f(ey + 8)} {f(ex - 22 * side)} {f(ey - 4)}Z")
    cid = svg.clip(f"eye{key}", path(white, fill="#fff"))
    iris = svg.lg(f"iris{key}", 0, ey - 20 + ly, 0, ey + 22 + ly,
                  [(0, IRIS_TOP), (0.55, "#4a6688"), (1, IRIS_BOT)])
    ix, iy = ex + lx, ey + 3 + ly
    inner = [
        path(white, fill="#fdfcff"),
        g([ellipse(ix, iy, 15, 20, iris),
           ellipse(ix, iy - 2, 7.5, 10, "#1f2436"),
           ellipse(ix, iy + 11, 10, 5, "#9cc2dd", op=0.55),
           path(f"M{f(ex - 24)} {f(top - 6)}L{f(ex + 24)} {f(top - 6)}L{f(ex + 24)} {f(top + 6)}"
                f"Q{f(ex)} {f(top + 1)} {f(ex - 24)} {f(top + 6)}Z", fill="#2b2b44", op=0.22),
           circle(ix - 6 * 1, iy - 9, 5.5, "#ffffff"),
           circle(ix + 6, iy + 9, 2.6, "#ffffff", op=0.9)] +
          ([path(f"M{f(ex - 26)} {f(ey + 30)}L{f(ex - 26)} {f(ey + 14)}Q{f(ex)} {f(ey + 2 + (1 - squint) * 12)} "
                 f"{f(ex + 26)} {f(ey + 14)}L{f(ex + 26)} {f(ey + 30)}Z", fill=SKIN)] if squint >= 0.3 else []),
          extra=f' clip-path="{cid}"'),
        # upper lash line with a small flick at the outer corner
        path(f"M{f(ex - 27 * side)} {f(ey)}Q{f(ex - 6 * side)} {f(top - 14)} {f(ex + 23 * side)} {f(ey - 2)}"
             f"Q{f(ex - 2 * side)} {f(top - 1)} {f(ex - 21 * side)} {f(ey + 2)}Z", fill=LASH,
             stroke=LASH, sw=2),
        path(f"M{f(ex - 22 * side)} {f(ey - 4)}L{f(ex - 28 * side)} {f(ey - 5)}", stroke=LASH, sw=4),
        path(f"M{f(ex - 10 * side)} {f(ey + 24 - squint * 30)}Q{f(ex + 2 * side)} {f(ey + 27 - squint * 30)} "
             f"{f(ex + 12 * side)} {f(ey + 21 - squint * 28)}", stroke=SKIN_LINE, sw=2.4, op=0.8),
    ]
    return "".join(inner)


def _eye_happy(ex, ey, side):
    # closed in a laugh: an upward arch
    return (path(f"M{f(ex - 21 * side)} {f(ey + 10)}Q{f(ex - 2 * side)} {f(ey - 16)} {f(ex + 20 * side)} {f(ey + 8)}",
                 stroke=LASH, sw=6.5) +
            path(f"M{f(ex - 21 * side)} {f(ey + 10)}L{f(ex - 28 * side)} {f(ey + 6)}", stroke=LASH, sw=4))


def _eye_closed(ex, ey, side):
    # calmly closed: a soft downward curve with short lashes
    return (path(f"M{f(ex - 22 * side)} {f(ey + 2)}Q{f(ex)} {f(ey + 18)} {f(ex + 21 * side)} {f(ey + 1)}",
                 stroke=LASH, sw=6) +
            path(f"M{f(ex - 20 * side)} {f(ey + 5)}L{f(ex - 29 * side)} {f(ey + 2)}", stroke=LASH, sw=4) +
            path(f"M{f(ex - 8 * side)} {f(ey + 12)}L{f(ex - 11 * side)} {f(ey + 19)}"
                 f"M{f(ex + 6 * side)} {f(ey + 12)}L{f(ex + 8 * side)} {f(ey + 18)}", stroke=LASH, sw=2.6))


BROWS = {
    # (outer x, outer y, mid y, inner x, inner y) for the viewer's left brow; mirrored for the right
    "normal": (-62, -1, -8, -26, -5),
    "soft": (-62, -1, -9, -26, -4),
    "worry": (-60, 4, -1, -26, -11),
}


def _brows(kind, lift):
    ox, oy, my, ix, iy = BROWS[kind]
    out = []
    for side in (1, -1):
        d = (f"M{f(ox * side)} {f(oy - lift)}Q{f((ox + ix) / 2 * side)} {f(my - lift)} "
             f"{f(ix * side)} {f(iy - lift)}")
        out.append(path(d, stroke=HAIR, sw=4.5, op=0.9))
    return "".join(out)


def _mouth(kind, lift):
    y = 88 - lift
    if kind == "neutral":
        return path(f"M-9 {f(y)}Q0 {f(y + 4)} 9 {f(y)}", stroke=MOUTH, sw=3.4)
    if kind == "smile":
        return path(f"M-15 {f(y - 3)}Q0 {f(y + 13)} 15 {f(y - 3)}Q0 {f(y + 5)} -15 {f(y - 3)}Z",
                    fill=MOUTH, stroke=MOUTH, sw=2.5)
    if kind == "laugh":
        return (path(f"M-19 {f(y - 6)}Q0 {f(y - 3)} 19 {f(y - 6)}Q17 {f(y + 20)} 0 {f(y + 22)}"
                     f"Q-17 {f(y + 20)} -19 {f(y - 6)}Z", fill=MOUTH_IN, stroke=MOUTH, sw=3) +
                path(f"M-10 {f(y + 15)}Q0 {f(y + 6)} 10 {f(y + 15)}Q0 {f(y + 22)} -10 {f(y + 15)}Z", fill=TONGUE))
    if kind == "worry":
        return path(f"M-11 {f(y + 3)}Q-5 {f(y - 2)} 0 {f(y + 1)}Q5 {f(y + 4)} 11 {f(y - 1)}", stroke=MOUTH, sw=3.2)
    if kind == "calm":
        return path(f"M-10 {f(y - 1)}Q0 {f(y + 7)} 10 {f(y - 1)}", stroke=MOUTH, sw=3.4)
    if kind == "open":  # small 'oh' when looking up at the sky
        return ellipse(0, y + 2, 6, 7, MOUTH_IN, extra=f' stroke="{MOUTH}" stroke-width="2.5"')
    raise ValueError(kind)


EXPRESSIONS = {
    # eyes, brows, mouth, blush strength, eye squint
    "futu": ("open", "normal", "neutral", 0.35, 0.0),
    "emi": ("open", "soft", "smile", 0.55, 0.35),
    "warai": ("happy", "soft", "laugh", 0.7, 0.0),
    "fuan": ("open", "worry", "worry", 0.25, 0.1),
    "meclose": ("closed", "soft", "calm", 0.4, 0.0),
    "lookup": ("open", "soft", "open", 0.4, 0.0),
}


def head(svg, key, expr="futu", lw=4.0, look=(0, 0), lift=0, detail=True):
    """The whole head in head units. lw is the outline width in head units;
    lift moves the features up (the face turned up to the sky)."""
    eyes, brows, mouth, blush, squint = EXPRESSIONS[expr]
    if expr == "fuan" and look == (0, 0):
        look = (-4, 3)
    hair = svg.lg("hair" + key, 0, -170, 0, 120, [(0, "#3c4060"), (0.5, HAIR), (1, "#25273a")])
    skin = svg.lg("skin" + key, 0, -40, 0, 112, [(0, "#fff1e8"), (1, SKIN)])
    out = []
    out.append(path(BACK_HAIR_D, fill=hair, stroke=HAIR_LINE, sw=lw))
    # neck sits in front of the back hair, behind the face
    out.append(path("M-26 80L-28 150L28 150L26 80Z", fill=SKIN, stroke=SKIN_LINE, sw=lw))
    out.append(path("M-27 96Q0 128 27 96L27 124Q0 138 -27 124Z", fill=SKIN_SH))
    out.append(path(FACE_D, fill=skin, stroke=SKIN_LINE, sw=lw))
    # soft shade under the fringe
    fc = svg.clip("face" + key, path(FACE_D, fill="#fff"))
    out.append(g(path(FRONT_HAIR_D, fill=SKIN_SH, extra=' transform="translate(-3 11)"'), op=0.7,
                 extra=f' clip-path="{fc}"'))
    if blush > 0:
        bl = svg.rg("blush" + key, 0, 0, 22, [(0, BLUSH, 1), (0.6, BLUSH, 0.6), (1, BLUSH, 0)])
        for sx in (-1, 1):
            out.append(circle(0, 0, 22, bl, op=round(blush, 2),
                              extra=f' transform="translate({62 * sx} {f(74 - lift * 0.6)}) scale(1 0.5)"'))
    # features
    ey = 44 - lift
    for side, ex in ((1, -43), (-1, 43)):
        if eyes == "open":
            e = _eye_open(svg, f"{key}{'L' if side < 0 else 'R'}", 0, 0, side, look, squint)
        elif eyes == "happy":
            e = _eye_happy(0, 0, side)
        else:
            e = _eye_closed(0, 0, side)
        out.append(g(e, transform=f"translate({ex} {f(ey)}) scale(1.2)"))
    out.append(path(f"M1 {f(66 - lift)}L-2 {f(71 - lift)}", stroke="#d39886", sw=3))
    out.append(_mouth(mouth, lift))
    # front hair and its shine
    out.append(path(FRONT_HAIR_D, fill=hair, stroke=HAIR_LINE, sw=lw))
    out.append(path("M-86 -104Q-50 -132 -12 -134M14 -134Q52 -130 84 -104", stroke=HAIR_HI, sw=8, op=0.6))
    if detail:
        out.append(path("M100 -40Q108 20 100 70M-100 -40Q-108 20 -100 70M112 0Q118 50 114 96"
                        "M-112 0Q-118 50 -114 96", stroke=HAIR_LINE, sw=2.5, op=0.4))
    out.append(_brows(brows, lift * 0.5))
    # the yellow drop-shaped clip above the right temple
    clip = svg.lg("clip" + key, 0, -22, 0, 14, [(0, "#ffe07a"), (1, CLIP)])
    out.append(g([path(drop_d(0, 4, 14, 24), fill=clip, stroke=CLIP_LINE, sw=max(2.5, lw * 0.7)),
                  ellipse(-4, -2, 3.5, 5.5, "#fff8d8", op=0.9),
                  rect(-4, 16, 30, 7, CLIP_LINE, rx=3.5, extra=' transform="rotate(-8)"')],
                 transform="translate(76 -62) rotate(16)"))
    return "".join(out)


def place_head(svg, key, x, y, s, rot=0, **kw):
    lw = kw.pop("px", 3.0) / s
    return g(head(svg, key, lw=lw, **kw), transform=f"translate({f(x)} {f(y)}) rotate({f(rot)}) scale({s})")


# ---------------------------------------------------------------- stage figure (600 x 1100)

import math

HEAD_S = 0.62          # head units -> stage pixels
STAND_HEAD = (300, 352)


def _tube(d, w, fill, line, lw=3.0):
    return path(d, stroke=line, sw=w + 2 * lw) + path(d, stroke=fill, sw=w)


def _unit(ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    n = math.hypot(dx, dy) or 1.0
    return dx / n, dy / n


def hand(x, y, kind="fist", ang=0):
    """A small mitten-like hand. ang turns it (degrees)."""
    if kind == "fist":
        inner = [ellipse(0, 0, 17, 15, SKIN), path("M-17 0A17 15 0 1 0 17 0A17 15 0 1 0 -17 0Z",
                                                   stroke=SKIN_LINE, sw=3),
                 path("M-8 -6Q-2 -2 -8 4M2 -8Q8 -2 2 6", stroke=SKIN_LINE, sw=2, op=0.7)]
    elif kind == "palm":  # open and turned up, fingers pointing along +x
        inner = [path("M-14 -4Q-14 -14 -2 -13L20 -10Q30 -8 29 -2Q28 4 18 5L-2 8Q-14 8 -14 -4Z",
                      fill=SKIN, stroke=SKIN_LINE, sw=3),
                 path("M-4 -14Q2 -24 10 -20Q12 -16 4 -10", fill=SKIN, stroke=SKIN_LINE, sw=3),
                 path("M2 -3Q10 -1 20 -3", stroke=SKIN_LINE, sw=2, op=0.6)]
    else:  # relaxed, fingers down
        inner = [path("M-14 -10Q-16 10 -8 18Q0 24 8 18Q16 10 14 -10Z", fill=SKIN, stroke=SKIN_LINE, sw=3),
                 path("M-4 4L-4 16M4 4L4 15", stroke=SKIN_LINE, sw=2, op=0.6)]
    return g(inner, transform=f"translate({f(x)} {f(y)}) rotate({f(ang)})")


def arm(p0, p1, p2, kind="fist", ang=None):
    """A raincoat sleeve from shoulder p0 through elbow p1 to wrist p2, then the hand."""
    d = f"M{f(p0[0])} {f(p0[1])}Q{f(p1[0])} {f(p1[1])} {f(p2[0])} {f(p2[1])}"
    ux, uy = _unit(p1[0], p1[1], p2[0], p2[1])
    if ang is None:
        ang = math.degrees(math.atan2(uy, ux)) - 90
    cuff = f"M{f(p2[0] - ux * 10)} {f(p2[1] - uy * 10)}L{f(p2[0])} {f(p2[1])}"
    hx, hy = p2[0] + ux * 14, p2[1] + uy * 14
    return (_tube(d, 36, COAT, COAT_LINE) +
            path(f"M{f(p0[0] + 6)} {f(p0[1] + 8)}Q{f(p1[0] + 8)} {f(p1[1])} {f(p2[0] + ux * -14 + 8)} "
                 f"{f(p2[1] - uy * 14)}", stroke=COAT_SH, sw=10, op=0.55) +
            _tube(cuff, 36, COAT_SH, COAT_LINE) + hand(hx, hy, kind, ang))


def coat(svg, key, top, sit=False):
    """Raincoat torso; top is the collar height. Standing it is an A-line to the knees,
    sitting the lower part spreads over the lap."""
    y = lambda v: top + v  # noqa: E731
    cg = svg.lg("coat" + key, 0, top, 0, top + 380, [(0, COAT_HI), (0.25, COAT), (1, COAT_SH)])
    if not sit:
        d = (f"M284 {y(0)}Q250 {y(4)} 234 {y(34)}L236 {y(92)}Q240 {y(142)} 244 {y(182)}"
             f"Q222 {y(272)} 206 {y(362)}Q300 {y(382)} 394 {y(362)}Q378 {y(272)} 356 {y(182)}"
             f"Q360 {y(142)} 364 {y(92)}L366 {y(34)}Q350 {y(4)} 316 {y(0)}Z")
        hem = f"M210 {y(344)}Q300 {y(364)} 390 {y(344)}L394 {y(362)}Q300 {y(382)} 206 {y(362)}Z"
        seam = f"M300 {y(14)}L302 {y(372)}"
        pockets = [(262, y(236), -4), (338, y(236), 4)]
        shade = f"M356 {y(182)}Q378 {y(272)} 394 {y(362)}Q370 {y(368)} 350 {y(370)}Q352 {y(270)} 340 {y(190)}Z"
    else:
        d = (f"M284 {y(0)}Q250 {y(4)} 234 {y(34)}L236 {y(92)}Q240 {y(142)} 242 {y(176)}"
             f"Q214 {y(206)} 212 {y(262)}Q300 {y(292)} 388 {y(262)}Q386 {y(206)} 358 {y(176)}"
             f"Q360 {y(142)} 364 {y(92)}L366 {y(34)}Q350 {y(4)} 316 {y(0)}Z")
        hem = f"M213 {y(246)}Q300 {y(274)} 387 {y(246)}L388 {y(262)}Q300 {y(292)} 212 {y(262)}Z"
        seam = f"M300 {y(14)}L300 {y(182)}Q296 {y(230)} 300 {y(278)}"
        pockets = []
        shade = f"M242 {y(176)}Q300 {y(196)} 358 {y(176)}Q386 {y(206)} 388 {y(230)}Q300 {y(210)} 212 {y(230)}Q214 {y(206)} 242 {y(176)}Z"
    out = [path(d, fill=cg, stroke=COAT_LINE, sw=3), path(shade, fill=COAT_SH, op=0.45),
           path(hem, fill=COAT_SH, op=0.8), path(seam, stroke=COAT_LINE, sw=2.5, op=0.8)]
    for px, py, r in pockets:
        out.append(rect(px - 22, py, 44, 14, COAT_SH, rx=5,
                        extra=f' stroke="{COAT_LINE}" stroke-width="2.5" transform="rotate({r} {px} {py})"'))
    # shirt at the neck and the collar flaps
    out.append(path(f"M285 {y(1)}L300 {y(26)}L315 {y(1)}Z", fill=SHIRT, stroke=SHIRT_SH, sw=2))
    out.append(path(f"M300 {y(28)}L283 {y(-2)}Q262 {y(8)} 256 {y(30)}L286 {y(44)}Z", fill=COAT_HI,
                    stroke=COAT_LINE, sw=2.5))
    out.append(path(f"M300 {y(28)}L317 {y(-2)}Q338 {y(8)} 344 {y(30)}L314 {y(44)}Z", fill=COAT_HI,
                    stroke=COAT_LINE, sw=2.5))
    # wooden toggles
    for ty in (70, 126, 182) if not sit else (70, 126):
        out.append(rect(288, y(ty), 24, 9, "#f1e6cf", rx=4.5, extra=f' stroke="{HANDLE_LINE}" stroke-width="2"'))
    return "".join(out)


def hood(top):
    return path(f"M240 {top + 22}Q250 {top - 18} 300 {top - 22}Q350 {top - 18} 360 {top + 22}Z",
                fill=COAT_SH, stroke=COAT_LINE, sw=3)


def legs(top, bottom=1076, knees=None):
    """Tights from top to the boots, then the boots. knees: y where a sitting knee bends."""
    out = []
    for cx, tilt in ((276, -3), (324, 3)):
        out.append(rect(cx - 19, top, 38, bottom - 120 - top, TIGHTS, rx=15,
                        extra=f' stroke="{TIGHTS_LINE}" stroke-width="3"'))
        out.append(boot(cx, bottom, tilt))
    if knees is not None:
        for cx in (274, 326):
            out.append(ellipse(cx, knees, 20, 14, TIGHTS, extra=f' stroke="{TIGHTS_LINE}" stroke-width="3"'))
    return "".join(out)


def boot(cx, bottom, tilt=0):
    b = bottom
    inner = [path(f"M{cx - 21} {b - 138}L{cx + 21} {b - 138}L{cx + 22} {b - 34}Q{cx + 30} {b - 2} {cx + 4} {b}"
                  f"L{cx - 6} {b}Q{cx - 30} {b - 2} {cx - 22} {b - 34}Z", fill=BOOT, stroke=BOOT_LINE, sw=3),
             path(f"M{cx + 8} {b - 134}L{cx + 12} {b - 40}Q{cx + 18} {b - 14} {cx + 8} {b - 6}", stroke=BOOT_SH,
                  sw=8, op=0.7),
             path(f"M{cx - 14} {b - 124}L{cx - 13} {b - 60}", stroke="#ffffff", sw=5, op=0.35),
             rect(cx - 24, b - 146, 48, 18, BOOT_SH, rx=7, extra=f' stroke="{BOOT_LINE}" stroke-width="3"'),
             rect(cx - 24, b - 10, 48, 11, SOLE, rx=5, extra=f' stroke="{BOOT_LINE}" stroke-width="2.5"')]
    return g(inner, transform=f"rotate({tilt} {cx} {b})")


def umbrella_canopy(svg, key, R=210, H=160, folding=False):
    """Front view of an open umbrella; apex at (0, 0), rim at about y=H. folding: her own
    yellow folding umbrella, else a clear one."""
    if folding:
        fill = svg.lg("umb" + key, 0, 0, 0, H + 20, [(0, "#fde37a"), (0.6, FOLD), (1, FOLD_SH)])
    else:
        fill = svg.lg("umb" + key, 0, 0, 0, H + 20, [(0, "#ffffff", 0.42), (0.6, "#dcefff", 0.22),
                                                    (1, "#c6e2f6", 0.3)])
    line = FOLD_LINE if folding else UMB_LINE
    ribs_x = [R, R * 0.62, R * 0.21, -R * 0.21, -R * 0.62, -R]
    tip_y = lambda x: H + 14 * (1 - (x / R) ** 2)  # noqa: E731
    d = f"M{f(-R)} {f(H)}C{f(-R * 0.96)} {f(H * 0.28)} {f(-R * 0.52)} 0 0 0C{f(R * 0.52)} 0 {f(R * 0.96)} {f(H * 0.28)} {f(R)} {f(H)}"
    rim = f"M{f(R)} {f(H)}"
    for a, b in zip(ribs_x, ribs_x[1:]):
        m = (a + b) / 2
        seg = f"Q{f(m)} {f(tip_y(m) - 20)} {f(b)} {f(tip_y(b))}"
        d += seg
        rim += seg
    d += "Z"
    out = [path(d, fill=fill), path(d, stroke=line, sw=3, op=0.85)]
    ribs = "".join(f"M0 0Q{f(x * 0.9)} {f(H * 0.22)} {f(x)} {f(tip_y(x))}" for x in ribs_x[1:-1])
    out.append(path(ribs, stroke=FOLD_LINE if folding else "#ffffff", sw=2.5, op=0.55))
    out.append(path(rim, stroke="#ffffff", sw=5, op=0.5))
    out.append(path(f"M{f(-R * 0.7)} {f(H * 0.5)}Q{f(-R * 0.55)} {f(H * 0.14)} {f(-R * 0.2)} {f(H * 0.05)}",
                    stroke="#ffffff", sw=7, op=0.6))
    # drops resting on the canopy
    for x, yy, r in ((R * 0.35, H * 0.3, 5), (-R * 0.4, H * 0.55, 4), (R * 0.7, H * 0.7, 4.5), (-R * 0.05, H * 0.75, 3.5)):
        out.append(circle(x, yy, r, "#ffffff", op=0.55))
        out.append(circle(x - r * 0.3, yy - r * 0.3, r * 0.35, "#ffffff", op=0.9))
    out.append(rect(-5, -18, 10, 20, "#c8d6e2", rx=4, extra=f' stroke="#8ea3b5" stroke-width="2"'))
    return "".join(out)


def umbrella_shaft(L, folding=False):
    """Shaft from the apex (0, 0) down to a hooked wooden handle at length L; a folding
    umbrella has a short straight grip instead."""
    if folding:
        return (path(f"M0 0L0 {f(L)}", stroke="#7d8690", sw=8) + path(f"M0 0L0 {f(L)}", stroke="#d9dee3", sw=4) +
                rect(-9, L - 10, 18, 70, FOLD_SH, rx=8, extra=f' stroke="{FOLD_LINE}" stroke-width="3"'))
    return (path(f"M0 0L0 {f(L)}", stroke="#8ea3b5", sw=8) + path(f"M0 0L0 {f(L)}", stroke="#e6eef5", sw=4) +
            path(f"M0 {f(L - 6)}L0 {f(L + 34)}Q0 {f(L + 64)} -24 {f(L + 64)}Q-46 {f(L + 64)} -46 {f(L + 42)}",
                 stroke=HANDLE_LINE, sw=15) +
            path(f"M0 {f(L - 6)}L0 {f(L + 34)}Q0 {f(L + 64)} -24 {f(L + 64)}Q-46 {f(L + 64)} -46 {f(L + 42)}",
                 stroke=HANDLE, sw=9))


def umbrella_closed(svg, key, L=400):
    """Folded clear umbrella; the grip is at (0, 0), the hook above it, the tip at (0, L)."""
    fill = svg.lg("umbc" + key, -20, 0, 20, 0, [(0, "#dcefff", 0.5), (0.5, "#ffffff", 0.65), (1, "#b9d6ea", 0.5)])
    return (path("M0 -6L0 -34Q0 -60 -22 -60Q-42 -60 -42 -40", stroke=HANDLE_LINE, sw=15) +
            path("M0 -6L0 -34Q0 -60 -22 -60Q-42 -60 -42 -40", stroke=HANDLE, sw=9) +
            path(f"M0 0L0 {f(L)}", stroke="#8ea3b5", sw=7) +
            path(f"M-5 34Q-24 {f(L * 0.32)} -15 {f(L * 0.7)}L0 {f(L - 24)}L15 {f(L * 0.7)}Q24 {f(L * 0.32)} 5 34Z",
                 fill=fill, stroke=UMB_LINE, sw=3) +
            path(f"M-3 44Q-12 {f(L * 0.32)} -6 {f(L * 0.68)}M6 60Q14 {f(L * 0.36)} 8 {f(L * 0.66)}",
                 stroke="#ffffff", sw=2.5, op=0.7) +
            rect(-14, L * 0.42, 28, 12, "#8fb9cf", rx=6, op=0.9) +
            path(f"M0 {f(L - 26)}L0 {f(L)}", stroke="#8ea3b5", sw=6))


def umbrella_under(svg, key, R=215):
    """The open umbrella seen from below as it rests on a shoulder: centre (0, 0)."""
    fill = svg.rg("umbu" + key, 0, 0, R, [(0, "#ffffff", 0.4), (0.7, "#dcefff", 0.22), (1, "#c6e2f6", 0.34)])
    n = 8
    pts_ = []
    for i in range(n):
        a = math.radians(i * 360 / n + 10)
        pts_.append((R * math.cos(a), R * 0.9 * math.sin(a)))
    d = f"M{f(pts_[0][0])} {f(pts_[0][1])}"
    for i in range(n):
        a0 = math.radians(i * 360 / n + 10)
        a1 = math.radians((i + 1) * 360 / n + 10)
        am = (a0 + a1) / 2
        cx, cy = R * 0.86 * math.cos(am), R * 0.86 * 0.9 * math.sin(am)
        p = pts_[(i + 1) % n]
        d += f"Q{f(cx)} {f(cy)} {f(p[0])} {f(p[1])}"
    d += "Z"
    ribs = "".join(f"M0 0L{f(x)} {f(y)}" for x, y in pts_)
    return (path(d, fill=fill) + path(ribs, stroke="#ffffff", sw=3, op=0.6) +
            path(d, stroke=UMB_LINE, sw=4, op=0.9) + circle(0, 0, 10, "#c8d6e2", extra=' stroke="#8ea3b5" stroke-width="2"') +
            path(f"M{f(-R * 0.55)} {f(-R * 0.45)}Q{f(-R * 0.2)} {f(-R * 0.72)} {f(R * 0.2)} {f(-R * 0.66)}",
                 stroke="#ffffff", sw=7, op=0.55))


def bag(x, y, w=118, h=100, rot=0):
    """Her navy shoulder bag: the top-left corner of its body at (x, y)."""
    inner = [rect(0, 0, w, h, BAG, rx=16, extra=f' stroke="{BAG_LINE}" stroke-width="3"'),
             path(f"M0 {f(h * 0.55)}L{f(w)} {f(h * 0.55)}", stroke=BAG_SH, sw=6, op=0.6),
             path(f"M4 16Q4 4 16 4L{f(w - 16)} 4Q{f(w - 4)} 4 {f(w - 4)} 16L{f(w - 4)} {f(h * 0.5)}"
                  f"Q{f(w / 2)} {f(h * 0.62)} 4 {f(h * 0.5)}Z", fill=BAG_HI, stroke=BAG_LINE, sw=3),
             rect(w / 2 - 8, h * 0.5, 16, 14, "#e9e2d0", rx=3, extra=f' stroke="{BAG_LINE}" stroke-width="2"'),
             # a small yellow drop on the flap, like her hair clip
             path(drop_d(w * 0.78, h * 0.38, 7, 16), fill=CLIP, extra=f' stroke="{CLIP_LINE}" stroke-width="2"')]
    return g(inner, transform=f"translate({f(x)} {f(y)}) rotate({f(rot)})")


def strap(p0, p1, w=12):
    d = f"M{f(p0[0])} {f(p0[1])}L{f(p1[0])} {f(p1[1])}"
    return path(d, stroke=BAG_LINE, sw=w + 5) + path(d, stroke=BAG_SH, sw=w)


def _on(apex, ang, d):
    a = math.radians(ang)
    return apex[0] - d * math.sin(a), apex[1] + d * math.cos(a)


def kyara(n):
    svg = Svg(600, 1100)
    k = f"k{n}"
    hx, hy = STAND_HEAD
    top = 430
    svg.add(ellipse(300, 1080, 120, 13, "#1c2433", op=0.22))
    if n == 1:  # the last rain: standing under her yellow folding umbrella, opened at last
        apex, ang, grip = (258, 150), 5, 380
        gx, gy = _on(apex, ang, grip)
        svg.add(hood(top), legs(770), coat(svg, k, top))
        svg.add(bag(352, 600, rot=-6), strap((262, 440), (366, 606)))
        svg.add(arm((362, 470), (374, 560), (356, 628), "rest"))
        svg.add(place_head(svg, k, hx, hy, HEAD_S, expr="emi"))
        svg.add(g(umbrella_shaft(grip + 18, folding=True), transform=f"translate({apex[0]} {apex[1]}) rotate({ang})"))
        svg.add(arm((238, 470), (206, 560), (gx - 2, gy - 12), "fist", ang=ang))
        svg.add(g(umbrella_canopy(svg, k, R=180, H=140, folding=True),
                  transform=f"translate({apex[0]} {apex[1]}) rotate({ang})"))
    elif n == 2:  # looking up at the rain, her bag on her shoulder
        svg.add(hood(top), legs(770), coat(svg, k, top))
        svg.add(bag(356, 604, rot=-4), strap((262, 440), (372, 610)))
        svg.add(arm((362, 470), (384, 556), (380, 626), "rest"))
        svg.add(place_head(svg, k, hx, hy - 4, HEAD_S, rot=-8, expr="lookup", lift=14, look=(3, -9)))
        svg.add(arm((238, 470), (236, 560), (286, 522), "fist"))
    elif n == 3:  # sitting on a bench, her bag beside her
        dy = 128
        svg.add(bench_back(svg))
        svg.add(bench_seat(svg), hood(top + dy), legs(812), coat(svg, k, top + dy, sit=True))
        svg.add(bag(420, 684, w=126, h=98))
        svg.add(arm((238, 470 + dy), (224, 560 + dy), (268, 640 + dy), "fist"))
        svg.add(arm((362, 470 + dy), (376, 560 + dy), (332, 640 + dy), "fist"))
        svg.add(place_head(svg, k, hx, hy + dy, HEAD_S, rot=3, expr="meclose"))
    elif n == 4:  # holding out a hand to catch the drops, the other on her bag's strap
        svg.add(hood(top), legs(770), coat(svg, k, top))
        svg.add(bag(350, 606, rot=-6), strap((262, 440), (364, 612)))
        svg.add(place_head(svg, k, hx - 4, hy, HEAD_S, rot=-4, expr="emi", look=(-7, 2)))
        svg.add(arm((362, 470), (382, 560), (322, 556), "fist"))
        svg.add(arm((240, 470), (186, 520), (130, 530), "palm", ang=-8))
        for x, yy, r in ((118, 430, 6), (142, 380, 5), (100, 470, 5)):
            svg.add(path(drop_d(x, yy, r, r * 2.4), fill="#dff1ff", op=0.9,
                         extra=' stroke="#9cc6e2" stroke-width="1.5"'))
        svg.add(path("M108 506Q116 496 124 506M132 500Q136 492 142 498", stroke="#dff1ff", sw=3))
    return svg


def bench_back(svg):
    wood = svg.lg("wood", 0, 610, 0, 720, [(0, "#a57b5c"), (1, "#8a6348")])
    out = []
    out.append(rect(54, 640, 18, 160, "#4a5362", rx=5))
    out.append(rect(528, 640, 18, 160, "#4a5362", rx=5))
    for yy in (612, 664):
        out.append(rect(24, yy, 552, 38, wood, rx=8, extra=' stroke="#5f4030" stroke-width="3"'))
    return "".join(out)


def bench_seat(svg):
    wood = svg.lg("woodS", 0, 780, 0, 830, [(0, "#b48a69"), (1, "#8f674b")])
    return (rect(52, 810, 18, 266, "#4a5362", rx=5) + rect(530, 810, 18, 266, "#4a5362", rx=5) +
            rect(16, 780, 568, 44, wood, rx=10, extra=' stroke="#5f4030" stroke-width="3"') +
            rect(30, 788, 540, 6, "#d3b08f", rx=3, op=0.6))


# ---------------------------------------------------------------- novel bust-up (900 x 1300)

BUST_HEAD = (450, 440)
BUST_S = 1.62


def _mirror(d_pts):
    return [(900 - x, y) for x, y in d_pts]


def _sleeve_d(mirror=False):
    p = [(300, 690), (262, 694), (240, 730), (236, 790), (230, 880), (232, 960), (244, 1020),
         (258, 1090), (330, 1140), (392, 1170), (416, 1118), (360, 1094), (308, 1050), (296, 990),
         (290, 930), (296, 850), (300, 790)]
    if mirror:
        p = _mirror(p)
    c = lambda i: f"{f(p[i][0])} {f(p[i][1])}"  # noqa: E731
    return (f"M{c(0)}C{c(1)} {c(2)} {c(3)}C{c(4)} {c(5)} {c(6)}C{c(7)} {c(8)} {c(9)}L{c(10)}"
            f"C{c(11)} {c(12)} {c(13)}C{c(14)} {c(15)} {c(16)}Z")


def bust_body(svg):
    cg = svg.lg("bcoat", 0, 640, 0, 1300, [(0, COAT_HI), (0.22, COAT), (1, "#e9b850")])
    sg = svg.lg("bsleeve", 0, 690, 0, 1170, [(0, COAT), (1, COAT_SH)])
    lw = 5
    out = []
    # hood resting on the back
    out.append(path("M246 724Q256 636 450 620Q644 636 654 724Z", fill=COAT_SH, stroke=COAT_LINE, sw=lw))
    out.append(path("M290 700Q320 656 450 648Q580 656 610 700", stroke=COAT_LINE, sw=3, op=0.5))
    return "".join(out)


def bust_front(svg):
    cg = svg.url if False else None  # noqa
    lw = 5
    out = []
    coat = svg.lg("bcoat", 0, 640, 0, 1300, [(0, COAT_HI), (0.22, COAT), (1, "#e9b850")])
    sleeve = svg.lg("bsleeve", 0, 690, 0, 1170, [(0, COAT), (1, COAT_SH)])
    torso = "M415 646Q350 658 296 690L284 1310L616 1310L604 690Q550 658 485 646Z"
    out.append(path(torso, fill=coat, stroke=COAT_LINE, sw=lw))
    # shade on the far side and under the collar
    out.append(path("M560 690Q604 700 604 760L612 1310L540 1310Q560 1000 560 690Z", fill=COAT_SH, op=0.45))
    out.append(path("M330 700Q450 790 570 700L560 740Q450 820 340 740Z", fill=COAT_SH, op=0.35))
    # front opening, overlapped placket and toggles with cord loops
    out.append(path("M456 706L462 1310", stroke=COAT_LINE, sw=4))
    out.append(path("M440 720L444 1310", stroke=COAT_LINE, sw=2.5, op=0.4))
    for ty in (790, 905, 1020):
        out.append(path(f"M414 {ty + 8}Q440 {ty - 6} 470 {ty + 4}Q488 {ty + 10} 496 {ty + 6}",
                        stroke=HANDLE_LINE, sw=4))
        out.append(rect(426, ty - 6, 56, 18, "#f1e6cf", rx=9, extra=f' stroke="{HANDLE_LINE}" stroke-width="3.5"'))
        out.append(path(f"M436 {ty - 1}L470 {ty - 1}", stroke="#ffffff", sw=3, op=0.7))
    # pockets
    for x, r in ((334, -5), (566, 5)):
        out.append(rect(x - 56, 1228, 112, 30, COAT_SH, rx=10,
                        extra=f' stroke="{COAT_LINE}" stroke-width="4" transform="rotate({r} {x} 1243)"'))
    # shirt at the neck and the collar
    out.append(path("M416 646L450 716L484 646Z", fill=SHIRT, stroke=SHIRT_SH, sw=3))
    out.append(path("M424 650L450 700L476 650", stroke=SHIRT_SH, sw=3, op=0.8))
    out.append(path("M452 722L414 640Q352 652 322 696L398 742Z", fill=COAT_HI, stroke=COAT_LINE, sw=lw))
    out.append(path("M448 722L486 640Q548 652 578 696L502 742Z", fill=COAT_HI, stroke=COAT_LINE, sw=lw))
    out.append(path("M404 724L348 698M496 724L552 698", stroke=COAT_SH, sw=3, op=0.8))
    out.append(bust_bag())
    # sleeves
    for m in (False, True):
        out.append(path(_sleeve_d(m), fill=sleeve, stroke=COAT_LINE, sw=lw))
        fold = "M250 980Q272 1010 300 1000M262 1040Q290 1058 316 1052M258 780Q262 840 262 900"
        cuff = "M372 1160L392 1170L416 1118L394 1106Z"
        if m:
            fold = _mirror_d(fold)
            cuff = _mirror_d(cuff)
        out.append(path(fold, stroke=COAT_LINE, sw=3, op=0.55))
        out.append(path(cuff, fill=COAT_SH, stroke=COAT_LINE, sw=4))
    # a few beads of rain on the shoulders
    for x, y, r in ((284, 744, 6), (612, 760, 5), (630, 812, 4), (262, 840, 4.5), (520, 900, 4)):
        out.append(circle(x, y, r, "#ffffff", op=0.6))
        out.append(circle(x - r * 0.3, y - r * 0.3, r * 0.4, "#ffffff", op=0.95))
    # her hands clasped in front of her, empty: the umbrella stays in the bag
    for sx, dx in ((1, -16), (-1, 16)):
        out.append(g([path("M-30 -20Q-36 4 -26 26Q-4 38 22 28Q36 14 32 -8Q26 -26 4 -28Q-18 -30 -30 -20Z",
                            fill=SKIN, stroke=SKIN_LINE, sw=4),
                      path("M-2 -20Q10 -4 2 18M10 -22Q22 -4 14 20", stroke=SKIN_LINE, sw=2.5, op=0.55)],
                     transform=f"translate({450 + dx} 1140) scale({sx} 1)"))
    out.append(path("M440 1116Q452 1140 444 1166", stroke=SKIN_LINE, sw=3, op=0.7))
    return "".join(out)


def bust_bag():
    """The bag at her left hip, its strap over her right shoulder and across the coat."""
    return bag(600, 1150, w=190, h=150, rot=-4) + strap((318, 700), (640, 1158), w=20)
    return "".join(out)


def _mirror_d(d):
    """Mirror a path made only of absolute M/L/Q/C commands about x=450."""
    import re
    toks = re.findall(r"[MLQCZ]|-?\d+(?:\.\d+)?", d)
    out, i, xnext = [], 0, True
    for t in toks:
        if t in "MLQCZ":
            out.append(t)
            xnext = True
        else:
            v = float(t)
            if xnext:
                v = 900 - v
            out.append(f(v))
            xnext = not xnext
    s = ""
    for t in out:
        if t in "MLQCZ":
            s += t
        else:
            s += (" " if s and s[-1] not in "MLQCZ" else "") + t
    return s


def novel(expr):
    svg = Svg(900, 1300)
    key = "n"
    svg.add(bust_body(svg))
    svg.add(place_head(svg, key, BUST_HEAD[0], BUST_HEAD[1], BUST_S, expr=expr, px=5))
    svg.add(bust_front(svg))
    return svg
