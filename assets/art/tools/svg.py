# Small SVG writer for the game's art. Every gradient uses absolute (userSpaceOnUse)
# coordinates so rsvg-convert and any other reader agree on where colours fall.
import os
import random


def f(v):
    """Short number text: one decimal at most."""
    r = round(v, 1)
    if r == int(r):
        return str(int(r))
    return str(r)


def pts(*xy):
    return " ".join(f(v) for v in xy)


class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.ids = set()

    def _stops(self, stops):
        out = []
        for s in stops:
            off, col = s[0], s[1]
            op = s[2] if len(s) > 2 else 1
            a = f'<stop offset="{f(off)}" stop-color="{col}"'
            if op != 1:
                a += f' stop-opacity="{f(op) if op >= 0.1 else round(op, 2)}"'
            out.append(a + "/>")
        return "".join(out)

    def lg(self, gid, x1, y1, x2, y2, stops, extra=""):
        if gid not in self.ids:
            self.ids.add(gid)
            self.defs.append(
                f'<linearGradient id="{gid}" gradientUnits="userSpaceOnUse" '
                f'x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}"{extra}>'
                f"{self._stops(stops)}</linearGradient>")
        return f"url(#{gid})"

    def rg(self, gid, cx, cy, r, stops, fx=None, fy=None, extra=""):
        if gid not in self.ids:
            self.ids.add(gid)
            foc = ""
            if fx is not None:
                foc = f' fx="{f(fx)}" fy="{f(fy)}"'
            self.defs.append(
                f'<radialGradient id="{gid}" gradientUnits="userSpaceOnUse" '
                f'cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{foc}{extra}>'
                f"{self._stops(stops)}</radialGradient>")
        return f"url(#{gid})"

    def blur(self, fid, sd):
        if fid not in self.ids:
            self.ids.add(fid)
            self.defs.append(
                f'<filter id="{fid}" x="-30%" y="-30%" width="160%" height="160%">'
                f'<feGaussianBlur stdDeviation="{f(sd)}"/></filter>')
        return f"url(#{fid})"

    def symbol(self, sid, inner):
        """A shape kept once in defs and placed with use(); parts without a fill take the user's."""
        if sid not in self.ids:
            self.ids.add(sid)
            self.defs.append(f'<g id="{sid}">{inner}</g>')
        return sid

    def clip(self, cid, inner):
        if cid not in self.ids:
            self.ids.add(cid)
            self.defs.append(f'<clipPath id="{cid}">{inner}</clipPath>')
        return f"url(#{cid})"

    def add(self, *parts):
        self.body.extend(parts)

    def text(self):
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                f'width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}">\n')
        defs = "<defs>\n" + "\n".join(self.defs) + "\n</defs>\n" if self.defs else ""
        return head + defs + "\n".join(self.body) + "\n</svg>\n"

    def save(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as fh:
            fh.write(self.text())


def path(d, fill="none", stroke=None, sw=None, op=None, extra=""):
    a = f'<path d="{d}" fill="{fill}"'
    if stroke:
        a += f' stroke="{stroke}"'
        if sw is not None:
            a += f' stroke-width="{f(sw)}"'
        a += ' stroke-linecap="round" stroke-linejoin="round"'
    if op is not None and op != 1:
        a += f' opacity="{op}"'
    return a + extra + "/>"


def rect(x, y, w, h, fill, rx=0, op=None, extra=""):
    a = f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}"'
    if rx:
        a += f' rx="{f(rx)}"'
    a += f' fill="{fill}"'
    if op is not None and op != 1:
        a += f' opacity="{op}"'
    return a + extra + "/>"


def ellipse(cx, cy, rx, ry, fill, op=None, extra=""):
    a = f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}"'
    if op is not None and op != 1:
        a += f' opacity="{op}"'
    return a + extra + "/>"


def circle(cx, cy, r, fill, op=None, extra=""):
    a = f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}"'
    if op is not None and op != 1:
        a += f' opacity="{op}"'
    return a + extra + "/>"


def use(sid, transform, fill=None, op=None):
    a = f'<use xlink:href="#{sid}" transform="{transform}"'
    if fill:
        a += f' fill="{fill}"'
    if op is not None and op != 1:
        a += f' opacity="{op}"'
    return a + "/>"


def g(inner, transform=None, op=None, extra=""):
    a = "<g"
    if transform:
        a += f' transform="{transform}"'
    if op is not None and op != 1:
        a += f' opacity="{op}"'
    if isinstance(inner, (list, tuple)):
        inner = "".join(inner)
    return a + extra + ">" + inner + "</g>"


def rain(rng, n, x0, y0, x1, y1, lmin, lmax, slant=0.12):
    """One path of n short slanted streaks inside a box."""
    out = []
    for _ in range(n):
        x = rng.uniform(x0, x1)
        y = rng.uniform(y0, y1)
        L = rng.uniform(lmin, lmax)
        out.append(f"M{f(x)} {f(y)}l{f(-L * slant)} {f(L)}")
    return "".join(out)


def drop_d(cx, cy, r, h):
    """A raindrop: round bottom of radius r at (cx, cy), tip h above the centre."""
    return (f"M{f(cx)} {f(cy - h)}C{f(cx + r * 0.35)} {f(cy - h * 0.55)} {f(cx + r)} {f(cy - r * 0.5)} "
            f"{f(cx + r)} {f(cy)}A{f(r)} {f(r)} 0 0 1 {f(cx - r)} {f(cy)}"
            f"C{f(cx - r)} {f(cy - r * 0.5)} {f(cx - r * 0.35)} {f(cy - h * 0.55)} {f(cx)} {f(cy - h)}Z")


def rng_for(name):
    return random.Random(name)
