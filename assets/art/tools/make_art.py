#!/usr/bin/env python3
# Writes every SVG under assets/art/ from the drawing code next to this script.
# Run by hand after changing the art: python3 assets/art/tools/make_art.py
import os
import sys

sys.dont_write_bytecode = True  # keep the tools folder free of caches

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bg  # noqa: E402
import girl  # noqa: E402
import props  # noqa: E402

ART = os.path.dirname(HERE)


def out(rel, svg):
    p = os.path.join(ART, rel)
    svg.save(p)
    print(f"{rel:28s} {svg.w}x{svg.h} {os.path.getsize(p):6d} bytes")


def main():
    for n in range(1, 5):
        out(f"bg/haikei{n}.svg", bg.build(f"haikei{n}"))
    out("bg/novel_default.svg", bg.build("novel_default"))
    out("bg/novel_shop_inside.svg", bg.build("novel_shop_inside"))
    for n in range(1, 5):
        out(f"girl/kyara{n}.svg", girl.kyara(n))
    for e in ("futu", "emi", "warai", "fuan", "meclose"):
        out(f"girl/novel_{e}.svg", girl.novel(e))
    for name in ("fairy", "video", "drop", "splash", "bottle", "notice", "popup"):
        out(f"props/{name}.svg", getattr(props, name)())
    for name in ("textwindow", "usa", "lock", "card"):
        out(f"ui/{name}.svg", getattr(props, name)())
    for kind in ("shop", "settings", "story", "home", "music"):
        out(f"ui/icon_{kind}.svg", props.icon(kind))
    out("icon.svg", props.app_icon())


if __name__ == "__main__":
    main()
