#!/usr/bin/env python3
"""Writes screens/G2.json, stage two: the tapping stage. It wears stage one's furniture
(backgrounds, rain, the girl, the sound players, play time and clock, the gauge, the
fade-in), taken from stage_one.py so the two stay alike, and adds a large tap area with a
splash and a drop sound, the stage-two shop and a way home. Run it after changing the
layout:
    python3 tools/screens/stage_two.py
Layout units: 1080 x 1920, y downwards; nothing but the full-screen pictures lies in the
top and bottom 150 units, which the banners cover."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tables  # noqa: E402
from screenlib import DARK, button, btn, element, label, write  # noqa: E402
from stage_one import (SHOP_LINE_HEIGHT, art, backgrounds, close_button, girls, notice, rain, shop_balance,  # noqa: E402
                       shop_line, shop_line_y, sound_players, top_bar)

BANNER = 150
# (stored value, price of the next tier or None at the top), from the table the game reads too.
LADDERS = tables.ladders()["stage_two"]
BOTTLE = tables.priced(LADDERS["bottle"])
PUSH = tables.priced(LADDERS["push"])
VIDEO_ELEMENTS = 9
PANEL_SHOWN_HEIGHT = 750  # what shows of the 900-unit panel, so that it stops above the banner


def tap_area():
    # Under everything else, so the menu and the shop take their own taps; each tap adds
    # the drops (PUSH) and then plays the splash and the sound.
    return element("TapArea", "top", (0, BANNER), (1080, 1920 - 2 * BANNER),
                   components=[btn(Txt1="Gage/Point"),
                               {"type": "TapEffect", "splash": "Splash", "sound": "TapArea/TapSound",
                                "seconds": 0.4, "spread": 200}],
                   onPress=["PUSH", "Splash"],
                   children=[element("TapSound", components=[
                       {"type": "AudioSource", "clip": "sounds/tap.ogg", "loop": False, "playOnAwake": False,
                        "volume": 0.9, "group": "SE"}])])


def splash():
    return element("Splash", "center", (0, 260), (320, 160), active=False, image="art/props/splash.png")


def gauge():
    # The balance over the capacity, and the bottle filling up.
    return element("Gage", "top", (0, 300), (960, 420), children=[
        element("GageBack", colour=[0.05, 0.1, 0.18, 0.45]),
        label("Point", "0\n――\n500", "top", (0, 10), (600, 230), font=58),
        element("Bottle", "bottom", (0, -20), (900, 160), image=art("art/props/bottle.png")),
        element("PointSlider", "bottom", (-35, -59), (740, 82),
                slider={"value": 0, "max": 500, "fill": [0.45, 0.72, 0.95, 0.95], "back": [0.2, 0.3, 0.45, 0.15]}),
    ])


def hint():
    # The popup of the load: how to play, gone after three seconds.
    return element("YoseI", "center", (0, -150), (800, 200), image=art("art/props/notice.png"),
                   children=[label("Text", "画面をタップして\n雫をあつめよう", "center", (70, 0), (600, 170), font=48,
                                   color=DARK)])


def menu():
    items = [("ShopOpen", "ショップ", "Open", "Shop"), ("HomeButton", "タイトル", "Home", None)]
    return element("Menu", "bottom", (0, -(BANNER + 20)), (1040, 180), children=[
        button(name, text, handler, "center", (-260 + 520 * i, 0), (440, 160), refs={"Obj1": obj}, font=50)
        for i, (name, text, handler, obj) in enumerate(items)])


def shop_panel():
    bottle = shop_line(0, "BotoruText", BOTTLE, "Botoru", tables.handler_of(LADDERS["bottle"]), "Shop/NotEnough")
    push = shop_line(1, "PushText", PUSH, "Push", tables.handler_of(LADDERS["push"]), "Shop/NotEnough")
    # A stored value off a line's ladder leaves its label as written here: the line's name.
    bottle[0]["text"]["value"] = "ボトルの上限解放"
    push[0]["text"]["value"] = "PUSHの雫上昇"
    lines = bottle + push
    lines.append(label("ByoText", "1秒のあたりの雫上昇", "top-left", (40, shop_line_y(2)), (920, SHOP_LINE_HEIGHT), font=40,
                       color=DARK, align="left"))
    # Stage two sells no video line: its label and elements stay empty and hidden.
    lines.append(label("DogaText", "", "top-left", (40, shop_line_y(3)), (600, 100), font=40, color=DARK,
                       align="left"))
    lines += [element(f"DogaKokoku{i}", "top-right", (-40, shop_line_y(3)), (300, 100), active=False)
              for i in range(1, VIDEO_ELEMENTS + 1)]
    refs = {}
    for prefix, tiers in (("Botoru", BOTTLE), ("Push", PUSH)):
        for i in range(len(tiers)):
            refs[f"{prefix}{i + 1}"] = f"Shop/{prefix}{i + 1}"
    for i in range(1, VIDEO_ELEMENTS + 1):
        refs[f"DogaKokoku{i}"] = f"Shop/DogaKokoku{i}"
    for field in ("BotoruText", "PushText", "DogaText", "ByoText"):
        refs[field] = f"Shop/{field}"
    refs["Balance"] = "Shop/ShopBalance"
    # The panel's picture takes the taps that miss its buttons, so that they reach
    # neither the tap area nor the menu below it.
    back = element("Back", "top", (0, 0), (1000, PANEL_SHOWN_HEIGHT), image="ui/panel.png", blocksTaps=True)
    return element("Shop", "bottom", (0, 900), (1000, 900), components=[dict({"type": "Shop2"}, **refs)],
                   children=[back, label("ShopTitle", "ショップ", "top", (0, 40), (500, 80), font=56, color=DARK),
                             shop_balance()]
                   + lines + [close_button("ShopClose", "Shop"),
                              notice("NotEnough", "雫が足りません", (0, -(900 - PANEL_SHOWN_HEIGHT) // 2 - 40), 1.5)])


def controller():
    refs = {"PointSlider": "Gage/PointSlider", "Point": "Gage/Point", "Fade1": "Fade1", "Menu": "Menu",
            "Gage": "Gage", "Shop": "Shop", "Ame1": "Ame1", "Ame2": "Ame2", "YoseI": "YoseI",
            "NyusyuOn": "NyusyuOn", "AllTime": "AllTime", "Zikoku": "Zikoku"}
    for n in range(1, 11):
        refs[f"Music{n}"] = f"Music{n}"
    for n in range(1, 5):
        refs[f"Kyara{n}"] = f"Kyara{n}"
        refs[f"Haikei{n}"] = f"Haikei{n}"
    return element("G2Controller", components=[dict({"type": "G2"}, **refs)])


def main():
    elements = (backgrounds() + [tap_area(), rain("Ame1", 70, 0.12, 1500, 0.55), rain("Ame2", 130, 0.28, 1900, 0.45)]
                + girls() + sound_players() + top_bar() + [gauge(), splash(), hint(), menu()]
                + [notice("NyusyuOn", "入手しました！", (0, -520), 2.0), shop_panel(),
                   element("Fade1", active=False, colour=[0, 0, 0, 1], components=[{"type": "FadeIn", "seconds": 1.0}]),
                   controller()])
    write("G2", elements)


if __name__ == "__main__":
    main()
