"""Helpers for writing screen files: elements, labels, buttons and the JSON layout that
keeps short arrays on one line. Screen generators in this folder build the element trees
of the larger screens and write them to screens/<name>.json."""
import json
import os
import pathlib

SCREENS = pathlib.Path(__file__).resolve().parents[2] / "screens"
ASSETS = pathlib.Path(__file__).resolve().parents[2] / "assets"
DARK = [0.13, 0.2, 0.3, 1]
WHITE = [1, 1, 1, 1]


def art(path):
    """The PNG the build renders from an SVG of assets/art; stops on a missing source."""
    svg = ASSETS / (path[:-4] + ".svg")
    if not svg.exists():
        raise SystemExit(f"no art source {svg}")
    return path


def rect(anchor="center", pos=(0, 0), size=None):
    r = {"anchor": anchor, "pos": list(pos)}
    if size is not None:
        r["size"] = list(size)
    return r


def element(name, anchor="fill", pos=(0, 0), size=None, active=True, children=None, components=None, **extra):
    e = {"name": name}
    if not active:
        e["active"] = False
    if anchor != "fill" or pos != (0, 0) or size is not None:
        e["rect"] = rect(anchor, pos, size)
    e.update(extra)
    if components:
        e["components"] = components
    if children:
        e["children"] = children
    return e


def label(name, text, anchor="center", pos=(0, 0), size=(1000, 100), font=56, color=None, align=None,
          valign=None, active=True):
    t = {"value": text, "size": font}
    if align:
        t["align"] = align
    if valign:
        t["valign"] = valign
    e = element(name, anchor, pos, size, active, text=t)
    if color:
        e["color"] = color
    return e


def btn(**refs):
    c = {"type": "Btn"}
    c.update({k: v for k, v in refs.items() if v is not None})
    return c


def button(name, text, handler, anchor="center", pos=(0, 0), size=(440, 160), refs=None, image="ui/button.png",
           font=52, components=None, active=True, children=None, color=None):
    comps = [btn(**(refs or {}))] + (components or [])
    kids = [label("Label", text, size=(size[0] - 30, size[1] - 20), font=font, color=color or DARK)] if text else []
    return element(name, anchor, pos, size, active, children=kids + (children or []), components=comps,
                   image=image, onPress=handler)


def dump(v, ind=0):
    one = json.dumps(v, ensure_ascii=False)
    if len(one) + ind * 2 <= 110 or not isinstance(v, (dict, list)):
        return one
    pad = "  " * (ind + 1)
    if isinstance(v, dict):
        items = [f"{pad}{json.dumps(k, ensure_ascii=False)}: {dump(x, ind + 1)}" for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + "  " * ind + "}"
    items = [pad + dump(x, ind + 1) for x in v]
    return "[\n" + ",\n".join(items) + "\n" + "  " * ind + "]"


# Which generator and which tables made each screen, written at the top of its file.
SOURCES = {
    "Ame": ("tools/screens/stage_one.py", "src/upgrades/ladders.json"),
    "G2": ("tools/screens/stage_two.py", "src/upgrades/ladders.json"),
    "Story": ("tools/screens/story.py", "src/story/episodes.json"),
    "Ame2": ("tools/screens/story.py", None),
}


def write(name, elements, note=None):
    by, table = SOURCES[name]
    made = f"by {by}" + (f" from {table}" if table else "")
    doc = {"generated": f"Generated {made}: change that and run tools/screens/generate.py, not this file.",
           "screen": name}
    if note:
        doc["note"] = note
    doc["elements"] = elements
    out = pathlib.Path(os.environ.get("AME_SCREENS_OUT", SCREENS))
    (out / f"{name}.json").write_text(dump(doc) + "\n", encoding="utf-8")
