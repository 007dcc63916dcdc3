#!/usr/bin/env python3
"""Writes screens/Ame.json, stage one: backgrounds, rain, the girl, the sound players,
the gauge, the menu, the fairy and video prompts, the shop and settings panels, the
reward popup and the video question. Run it after changing the layout:
    python3 tools/screens/stage_one.py
Layout units: 1080 x 1920, y downwards; the top and bottom 150 units are kept free for
the banners."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tables  # noqa: E402
from screenlib import DARK, WHITE, art, btn, button, element, label, write  # noqa: E402

ASSETS = pathlib.Path(__file__).resolve().parents[2] / "assets"

# The four lines of the shop in shop order, from the one table the game reads too:
# (stored value, price of the next tier or None at the top).
LADDERS = tables.ladders()["stage_one"]
BOTTLE = tables.priced(LADDERS["bottle"])
FAIRY = tables.priced(LADDERS["fairy"])
VIDEO = tables.priced(LADDERS["video"])
RATE = [price for _, price in tables.priced(LADDERS["rate"])]


def backgrounds():
    return [element(f"Haikei{i}", active=False, image=art(f"art/bg/haikei{i}.png"))
            for i in range(1, 5)]


def rain(name, count, slant, speed, opacity):
    return element(name, active=False, components=[
        {"type": "RainFall", "image": "ui/drop.png", "count": count, "slant": slant,
         "speed": speed, "opacity": opacity}])


def girls():
    return [element(f"Kyara{i}", "bottom", (0, -230), (600, 1100), active=False,
                    image=art(f"art/girl/kyara{i}.png")) for i in range(1, 5)]


def sound_players():
    rain_player = element("雨", components=[
        {"type": "Sound"},
        {"type": "AudioSource", "clip": "sounds/rain.wav", "loop": True, "volume": 0, "group": "SE"}])
    tracks = []
    for n in range(1, 11):
        clip = f"music/track{n:02d}.ogg"
        if not (ASSETS / "music" / f"track{n:02d}.ogg.sh").exists():
            clip = "music/track01.ogg"
        tracks.append(element(f"Music{n}", active=False, children=[element("音楽", components=[
            {"type": "Sound2"},
            {"type": "AudioSource", "clip": clip, "loop": False, "volume": 0, "group": "BGM"},
            {"type": "Audio", "audio": f"Music{n}/音楽"}])]))
    return [rain_player] + tracks


TIME_BACK = [0.05, 0.1, 0.18, 0.72]


def top_bar():
    # The white play time and clock sit on their own dark backing, which reads over the
    # awning's cream and teal stripes as well as over the sky.
    return [
        element("AllTimeBack", "top-left", (24, 160), (330, 150), colour=TIME_BACK),
        label("AllTime", "プレイ時間\n0：00", "top-left", (40, 170), (300, 130), font=44, align="left"),
        element("ZikokuBack", "top-right", (-24, 160), (220, 100), colour=TIME_BACK),
        label("Zikoku", "12:00", "top-right", (-40, 170), (190, 80), font=52, align="right"),
    ]


def gauge():
    return element("Gage", "top", (0, 300), (960, 330), children=[
        element("GageBack", colour=[0.05, 0.1, 0.18, 0.45]),
        label("Point", "0\n――\n500", "top", (0, 10), (600, 230), font=58),
        element("PointSlider", "bottom", (0, -20), (880, 64),
                slider={"value": 0, "max": 500, "fill": [0.55, 0.8, 1.0, 1], "back": [0.1, 0.16, 0.28, 0.9]}),
    ])


# A fairy and a video prompt may show at the same time: fairies keep to the outer columns
# and videos to the inner ones beside the girl, so that no fairy place overlaps a video place.
PROMPT_SIZE = 220
FAIRY_PLACES = [(-405, -200), (405, -260), (-405, 90), (405, 40), (-405, 380), (405, 330)]
VIDEO_PLACES = [(160, -200), (-160, -140), (160, 120), (-160, 200), (160, 440), (-160, 480)]


def prompts():
    size = (PROMPT_SIZE, PROMPT_SIZE)
    fairies = [element(f"YoseiOn{i + 1}", "center", p, size, active=False,
                       image=art("art/props/fairy.png"), components=[btn()], onPress="Yousei")
               for i, p in enumerate(FAIRY_PLACES)]
    videos = [element(f"DogaOn{i + 1}", "center", p, size, active=False,
                      image=art("art/props/video.png"),
                      components=[btn(Obj1="DogaQuestion", Obj2=f"DogaOn{i + 1}", Txt1="DogaQuestion/Reward")],
                      onPress="DogaQ")
              for i, p in enumerate(VIDEO_PLACES)]
    return fairies + videos


def menu():
    # おはなし answers at once: the screen starts darkening while the rain fades, and the
    # episode list loads two seconds later. ランキング sends the play time and opens the board.
    story_extra = {"handlers": ["SceneF", "Show"],
                   "components": [{"type": "ShowTarget", "target": "StoryFade"}]}
    items = [("ShopOpen", "ショップ", "Open", "Shop", {}), ("SettingOpen", "せってい", "Open", "Setting", {}),
             ("StoryButton", "おはなし", "SceneF", None, story_extra), ("RankingButton", "ランキング", None, None,
                                                                   {"handlers": ["SaveBtn", "RankingURL"],
                                                                    "font": 32}),
             ("HomeButton", "タイトル", "Home", None, {})]
    return element("Menu", "bottom", (0, -160), (1040, 180), children=[
        button(name, text, extra.get("handlers", handler), "center", (-416 + 208 * i, 0), (196, 160),
               refs={"Obj1": obj}, font=extra.get("font", 40), components=extra.get("components"))
        for i, (name, text, handler, obj, extra) in enumerate(items)])


def story_fade():
    # Shown by おはなし: clear to black over the two seconds before the episode list.
    return element("StoryFade", active=False, colour=[0, 0, 0, 0],
                   components=[{"type": "FadeOut", "fadeObj": "StoryFade", "fadeTime": 2.0}],
                   children=[label("Text", "おはなしへ…", "center", (0, 0), (800, 120), font=64)])


def popup():
    return element("YoseI", "center", (0, -120), (800, 300), active=False,
                   image=art("art/props/popup.png"),
                   children=[label("Yousei", "+50P", size=(760, 200), font=110, color=DARK)])


def notice(name, text, pos, seconds):
    return element(name, "center", pos, (700, 200), active=False, image=art("art/props/notice.png"),
                   components=[{"type": "Notice", "seconds": seconds}],
                   children=[label("Text", text, size=(660, 160), font=56, color=DARK)])


# The shop's rows: under the title and the balance, four lines of a label and a tier button,
# all above the 750 units of the panel that show over the bottom banner.
SHOP_LINE_TOP, SHOP_LINE_STEP, SHOP_LINE_HEIGHT = 205, 135, 125


def shop_line_y(index):
    return SHOP_LINE_TOP + index * SHOP_LINE_STEP


def shop_balance():
    # What is left to spend, inside the panel (the shop component's "Balance"): the gauge
    # is hidden while the shop is open.
    return label("ShopBalance", "いまの雫　0", "top", (0, 122), (600, 70), font=42, color=DARK)


def shop_line(index, field, tiers, prefix, handler_of, notice_path):
    y = shop_line_y(index)
    h = SHOP_LINE_HEIGHT
    elements = []
    for i, (value, price) in enumerate(tiers):
        name = f"{prefix}{i + 1}"
        if price is None:
            elements.append(element(name, "top-right", (-40, y), (300, h), active=False,
                                    image="ui/button.png", children=[label("Label", "MAX", size=(280, h - 20),
                                                                           font=52, color=DARK)]))
        else:
            elements.append(button(name, f"{price}雫", handler_of(i), "top-right", (-40, y), (300, h),
                                   refs={"Obj1": notice_path}, font=48, active=False))
    return [label(field, "", "top-left", (40, y), (600, h), font=40, color=DARK, align="left")] + elements


def shop_panel():
    lines = []
    lines += shop_line(0, "BotoruText", BOTTLE, "Botoru", tables.handler_of(LADDERS["bottle"]), "Shop/NotEnough")
    lines += shop_line(1, "ByoText", [(i, p) for i, p in enumerate(RATE)], "ByoShizuku",
                       tables.handler_of(LADDERS["rate"]), "Shop/NotEnough")
    lines += shop_line(2, "YoseiText", FAIRY, "AmeNoYosei", tables.handler_of(LADDERS["fairy"]), "Shop/NotEnough")
    lines += shop_line(3, "DogaText", VIDEO, "DogaKokoku", tables.handler_of(LADDERS["video"]), "Shop/NotEnough")
    refs = {}
    for prefix, tiers in (("Botoru", BOTTLE), ("AmeNoYosei", FAIRY), ("DogaKokoku", VIDEO), ("ByoShizuku", RATE)):
        for i in range(len(tiers)):
            refs[f"{prefix}{i + 1}"] = f"Shop/{prefix}{i + 1}"
    for field in ("BotoruText", "YoseiText", "DogaText", "ByoText"):
        refs[field] = f"Shop/{field}"
    refs["Balance"] = "Shop/ShopBalance"
    return element("Shop", "bottom", (0, 900), (1000, 900), image="ui/panel.png", blocksTaps=True,
                   components=[dict({"type": "Shop"}, **refs)],
                   children=[label("ShopTitle", "ショップ", "top", (0, 40), (500, 80), font=56, color=DARK),
                             shop_balance()] + lines + [
                       close_button("ShopClose", "Shop"), notice("NotEnough", "雫が足りません", (0, -60), 1.5)])


def close_button(name, panel):
    # Closing a panel also brings back the menu and the gauge that a reload may have hidden.
    # Inside the panel's rounded corner and clear of its frame.
    return element(name, "top-right", (-40, 36), (124, 124), image="ui/button.png",
                   components=[btn(Obj1=panel), {"type": "ShowTarget", "target": "Menu", "target2": "Gage"}],
                   onPress=["Close", "Show"], children=[label("Label", "×", size=(104, 104), font=64, color=DARK)])


TRACKS = 10


def volume_row(name, caption, binding, y):
    """A caption and a slider whose value is the mixer's attenuation in decibels: 0 is the
    normal level; the far left (below -40) drops to -80, which is silence. The slider is
    drawn clear at its touch height; SliderLook draws a thin groove and a drop as knob."""
    path = f"Setting/{name}Slider"
    return [
        label(f"{name}Caption", caption, "top-left", (24, y), (230, 120), font=40, color=DARK, align="left"),
        element(f"{name}Slider", "top-left", (290, y), (620, 120), color=[1, 1, 1, 0],
                slider={"value": 0, "min": -44, "max": 0, "interactive": True},
                components=[{"type": binding, "targetSlider": path, "silentBelow": -40, "silentLevel": -80},
                            {"type": "SliderLook", "level": f"{path}/Level", "knob": f"{path}/Knob"}],
                onChange=f"{binding}.masterVol",
                children=[element("Groove", "left", (0, 0), (620, 18), colour=[0.1, 0.16, 0.28, 0.3]),
                          element("Level", "left", (0, 0), (620, 18), colour=[0.3, 0.58, 0.9, 1]),
                          element("Knob", "left", (-24, -4), (48, 96), image="art/props/drop.png")]),
    ]


def setting_panel():
    """The settings panel: the ten tracks, the music and sound-effect volumes, the web pages
    and the reset. The faint umbrella at the top left is the ad switch (ten taps in one
    visit turn advertising off until the game is closed)."""
    tracks = [button(f"Track{n}", None, f"BGM{n}", "top-left", (13 + (n - 1) * 98, 170), (92, 120),
                     children=[label("Label", f"♪{n}", size=(92, 100), font=34, color=DARK)])
              for n in range(1, TRACKS + 1)]
    links = [("ProfileButton", "作者のページ", "MyTwitterURL"), ("PrivacyButton", "プライバシー", "PraivasyURL"),
             ("StoreButton", "ストア", "AmeURL")]
    link_buttons = [button(name, text, handler, "top-left", (18 + i * 243, 620), (235, 120), font=34)
                    for i, (name, text, handler) in enumerate(links)]
    choice = dict({"type": "TrackChoice"}, **{f"Track{n}": f"Setting/Track{n}" for n in range(1, TRACKS + 1)})
    return element("Setting", "bottom", (0, 900), (1000, 900), image="ui/panel.png", blocksTaps=True,
                   components=[choice], children=[
        element("AdsSwitch", "top-left", (30, 25), (120, 120), image="ads/umbrella.png", color=[1, 1, 1, 0.55],
                components=[btn()], onPress="AdsClearBtn"),
        button("PointButton", "テスト用の雫", "Point", "top-left", (170, 25), (210, 120), font=30,
               components=[{"type": "DebugOnly"}]),
        label("SettingTitle", "せってい", "top", (0, 40), (400, 80), font=56, color=DARK),
        close_button("SettingClose", "Setting"),
    ] + tracks + volume_row("BGM", "おんがく", "VolumeBGM", 320) + volume_row("SE", "こうかおん", "VolumeSE", 470)
        + link_buttons + [
        element("ResetOpen", "top-left", (18 + 3 * 243, 620), (235, 120), image="ui/button.png",
                components=[{"type": "ShowTarget", "target": "Setting/ResetConfirm"}], onPress="Show",
                children=[label("Label", "はじめから", size=(215, 100), font=34, color=DARK)]),
        element("ResetConfirm", active=False, colour=[0.05, 0.08, 0.12, 0.96], blocksTaps=True, children=[
            label("ResetQuestion", "すべての進みぐあいが消えます。\nほんとうに、はじめからにしますか？", "top", (0, 180),
                  (940, 200), font=46),
            button("ResetYes", "消す", "Reset", "top", (-230, 440), (400, 150)),
            element("ResetNo", "top", (230, 440), (400, 150), image="ui/button.png",
                    components=[{"type": "ShowTarget", "target": "Setting/ResetConfirm"}], onPress="Hide",
                    children=[label("Label", "やめる", size=(380, 130), font=52, color=DARK)]),
        ]),
    ])


def video_question():
    """The video question. The watch control asks for the rewarded video; its Txt1 is the
    question label, which also shows why no video played. With no video to show, the
    reward line (Obj1) and the watch control itself (Obj2) give way to that message."""
    return element("DogaQuestion", "center", (0, -40), (960, 820), active=False, image="ui/panel.png",
                   blocksTaps=True, children=[
        label("Question", "動画広告を視聴して、\nポイントをゲットしますか？", "top", (0, 60), (820, 350), font=42,
              color=DARK),
        label("Reward", "100Pゲット", "top", (0, 425), (820, 100), font=64, color=DARK),
        button("DogaWatch", "見る", "RewardedShowAd", "bottom", (-220, -60), (380, 150),
               refs={"Txt1": "DogaQuestion/Question", "Obj1": "DogaQuestion/Reward",
                     "Obj2": "DogaQuestion/DogaWatch"}),
        element("DogaClose", "bottom", (220, -60), (380, 150), image="ui/button.png",
                components=[{"type": "ShowTarget", "target": "DogaQuestion"}], onPress="Hide",
                children=[label("Label", "やめる", size=(360, 130), font=52, color=DARK)]),
    ])


def controller():
    refs = {"PointSlider": "Gage/PointSlider", "Point": "Gage/Point", "Fade1": "Fade1", "Setting": "Setting",
            "Menu": "Menu", "Gage": "Gage", "Shop": "Shop", "Ame1": "Ame1", "Ame2": "Ame2", "YoseI": "YoseI",
            "Yousei": "YoseI/Yousei", "NyusyuOn": "NyusyuOn", "AllTime": "AllTime", "Zikoku": "Zikoku"}
    for n in range(1, 11):
        refs[f"Music{n}"] = f"Music{n}"
    for n in range(1, 5):
        refs[f"Kyara{n}"] = f"Kyara{n}"
        refs[f"Haikei{n}"] = f"Haikei{n}"
    for n in range(1, 7):
        refs[f"YoseiOn{n}"] = f"YoseiOn{n}"
        refs[f"DogaOn{n}"] = f"DogaOn{n}"
    return element("AmeController", components=[dict({"type": "Ame"}, **refs)])


def main():
    elements = (backgrounds() + [rain("Ame1", 70, 0.12, 1500, 0.55), rain("Ame2", 130, 0.28, 1900, 0.45)] + girls()
                + sound_players() + top_bar() + [gauge()] + prompts() + [menu(), popup()]
                # The acquired notice sits just under the gauge, never over the balance it changed.
                + [notice("NyusyuOn", "入手しました！", (0, -200), 2.0), shop_panel(), setting_panel(),
                   video_question(), story_fade(), element("Fade1", active=False, colour=[0, 0, 0, 1],
                                             components=[{"type": "FadeIn", "seconds": 1.0}]),
                   controller()])
    write("Ame", elements)


if __name__ == "__main__":
    main()
