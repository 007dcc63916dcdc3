#!/usr/bin/env python3
"""Writes the story's two screens:
  screens/Story.json  the episode list: three pages of five slots, each slot a lock cover
                      (showing the price) or an episode card, the balance, paging and the
                      way back to stage one, the unlock notices and the two fade overlays
  screens/Ame2.json   the novel screen: backgrounds, the girl in five expressions, the text
                      window with the line label and its reveal, the line-complete mark, the
                      text sound, the music of the episodes, the next-page control and the
                      entry and exit overlays
Run it after changing the layout:
    python3 tools/screens/story.py
Layout units: 1080 x 1920, y downwards; the top and bottom 150 units are kept free for
the banners."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tables  # noqa: E402
from screenlib import DARK, WHITE, art, btn, button, element, label, write  # noqa: E402

ASSETS = pathlib.Path(__file__).resolve().parents[2] / "assets"

# Episode n: its price in drops and its title on the card, from the table the game reads too.
EPISODES = [(e["price"], e["title"]) for e in tables.episodes()]
KANJI = ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二", "十三", "十四", "十五"]
SLOTS = 15
SELECTABLE = 13
NAVY = [0.16, 0.24, 0.34, 1]
MUTED = [0.35, 0.42, 0.5, 1]



def music(name, fallback):
    """A music clip if its recipe (or the clip itself) exists, else a stand-in that does."""
    rel = f"music/{name}"
    if (ASSETS / "music" / f"{name}.sh").exists() or (ASSETS / rel).exists():
        return rel
    return f"music/{fallback}"


def two(n):
    return f"{n:02d}"


# ------------------------------------------------------------------ Story

CARD = art("art/ui/card.png")
LOCK = art("art/ui/lock.png")
CARD_SIZE = (880, 234)
ROW_TOP, ROW_STEP = 430, 236


def slot_pos(slot):
    row = (slot - 1) % 5
    return (0, ROW_TOP + row * ROW_STEP)


def card_number(slot, colour):
    # The picture window of the card (x 24..264, y 24..216 of 900 x 240) carries the number.
    return label("Number", f"第{KANJI[slot - 1]}話", "top-left", (23, 23), (235, 180), font=54, color=colour)


def episode_card(slot):
    title = EPISODES[slot - 1][1] if slot <= len(EPISODES) else "じゅんびちゅう"
    handler = f"Story{two(slot)}" if slot <= SELECTABLE else None
    extra = {"onPress": handler} if handler else {}
    return element(f"Story{two(slot)}", "top", slot_pos(slot), CARD_SIZE, active=False, image=CARD,
                   components=[btn()] if handler else None, **extra, children=[
                       card_number(slot, WHITE),
                       label("Title", title, "top-left", (300, 34), (540, 110), font=58, color=NAVY, align="left"),
                       label("Hint", "タップして読む", "top-left", (300, 168), (540, 44), font=30, color=MUTED,
                             align="left"),
                   ])


def lock_cover(slot):
    children = [
        card_number(slot, [0.85, 0.9, 0.95, 1]),
        element("LockIcon", "top-left", (280, 52), (120, 120), image=LOCK),
    ]
    if slot <= len(EPISODES):
        price = EPISODES[slot - 1][0]
        children += [
            label("Price", f"{price}雫", "top-left", (420, 36), (420, 100), font=60, color=NAVY, align="left"),
            label("Hint", "タップで解放", "top-left", (420, 168), (420, 44), font=30, color=MUTED, align="left"),
        ]
        refs = {"Obj1": f"Lock{two(slot)}", "Obj2": f"Story{two(slot)}", "Obj3": "Unlocked", "Obj4": "NotYet"}
        return element(f"Lock{two(slot)}", "top", slot_pos(slot), CARD_SIZE, active=False, image=CARD,
                       color=[0.78, 0.82, 0.88, 1], components=[btn(**refs)], onPress=f"Lock{two(slot)}",
                       children=children)
    children.append(label("Price", "じゅんびちゅう", "top-left", (420, 60), (420, 100), font=52, color=MUTED,
                          align="left"))
    return element(f"Lock{two(slot)}", "top", slot_pos(slot), CARD_SIZE, active=False, image=CARD,
                   color=[0.7, 0.74, 0.8, 1], children=children)


def notice(name, text, note, seconds):
    # The texts keep to the right of the picture's drop icon (its left fifth) and inside
    # its rounded ends; while shown, the notice takes the taps aimed at the cards under it.
    return element(name, "center", (0, 0), (900, 260), active=False, image=art("art/props/notice.png"),
                   blocksTaps=True, components=[{"type": "Notice", "seconds": seconds}], children=[
                       label("Text", text, "top", (95, 44), (620, 90), font=58, color=DARK),
                       label("Note", note, "top", (95, 142), (620, 56), font=28, color=MUTED),
                   ])


def story_controller():
    refs = {"Fade1": "Fade1", "Fade2": "Fade2", "Point": "Balance/Point", "NextPage": "NextPage"}
    for n in range(1, SLOTS + 1):
        refs[f"Lock{two(n)}"] = f"Lock{two(n)}"
        refs[f"Story{two(n)}"] = f"Story{two(n)}"
    return element("StoryController", components=[dict({"type": "StorySelect"}, **refs)])


def story_screen():
    elements = [
        element("Background", image=art("art/bg/novel_default.png")),
        element("Dim", colour=[0.05, 0.08, 0.14, 0.55]),
        label("Heading", "おはなし", "top", (0, 175), (700, 110), font=84),
        element("Balance", "top", (0, 300), (560, 96), colour=[0.04, 0.07, 0.12, 0.55], children=[
            label("Caption", "いまの雫", "left", (30, 0), (200, 60), font=38, align="left", color=[0.8, 0.88, 0.95, 1]),
            label("Point", "0P", "right", (-30, 0), (320, 80), font=60, align="right"),
        ]),
    ]
    elements += [episode_card(n) for n in range(1, SLOTS + 1)]
    elements += [lock_cover(n) for n in range(1, SLOTS + 1)]
    elements += [
        button("Backpade", "もどる", "Backpade", "bottom-left", (70, -170), (400, 130), font=52),
        button("NextPage", "つぎへ", "NextPage", "bottom-right", (-70, -170), (400, 130), font=52),
        notice("Unlocked", "解放しました！", "おはなしを読めるようになりました", 1.6),
        notice("NotYet", "まだ解放できません", "雫が足りないか、前のおはなしが未解放です", 1.6),
        element("Fade1", active=False, colour=[0, 0, 0, 1],
                components=[{"type": "Fade", "fadeObj": "Fade1", "fadeTime": 1}]),
        element("Fade2", active=False, colour=[0, 0, 0, 0],
                components=[{"type": "FadeOut", "fadeObj": "Fade2", "fadeTime": 3.0}]),
        story_controller(),
    ]
    write("Story", elements)


# ------------------------------------------------------------------ Ame2

FACES = [("Futu", "novel_futu"), ("Emi", "novel_emi"), ("Warai", "novel_warai"), ("Fuan", "novel_fuan"),
         ("MeClose", "novel_meclose")]


def rain_player():
    # First in the tree: on the closing line its copy's fade-up runs before the
    # controller's fade-out, so the fade-out is the one that holds.
    return element("雨", components=[
        {"type": "Sound"},
        {"type": "AudioSource", "clip": "sounds/rain.wav", "loop": True, "volume": 0, "group": "SE"}])


def music_player(name, clip):
    # The novel's own copy of the music player: the episode list discards the survivor
    # before this screen loads. The loops never end, so the watcher stays quiet.
    return element(name, active=False, children=[element("音楽", components=[
        {"type": "Sound2"},
        {"type": "AudioSource", "clip": clip, "loop": True, "volume": 0, "group": "BGM"},
        {"type": "Audio", "audio": f"{name}/音楽"}])])


def girl(name, picture):
    # Her picture ends just inside the top of the text window, so little of her shows
    # through its glass.
    return element(name, "bottom", (0, -560), (900, 1300), active=False, image=art(f"art/girl/{picture}.png"),
                   components=[{"type": "KyaraFade", "fadeObj": name, "fadeTime": 1.0}])


def text_window():
    return element("AllText", "bottom", (0, -170), (1000, 460), image=art("art/ui/textwindow.png"),
                   blocksTaps=True, children=[
                       label("NameTab", "？？？", "top-left", (40, 4), (300, 62), font=40, color=DARK),
                       element("qLabel", "top-left", (60, 92), (880, 300),
                               text={"value": "", "size": 54, "align": "left", "valign": "top", "lineSpacing": 1.3},
                               components=[{"type": "TextFader", "IgnoreWhiteSpaces": False}]),
                       element("Usa", "bottom-right", (-44, -34), (80, 80), active=False,
                               image=art("art/ui/usa.png")),
                   ])


def novel_controller():
    refs = {"qLabel": "AllText/qLabel", "TextFader": "AllText/qLabel", "Usa": "AllText/Usa", "AllText": "AllText",
            "FadeStart": "FadeStart", "FadeEnd": "FadeEnd", "NextPage": "NextPage", "TextSound": "TextSound",
            "BGM1": "BGM1", "BGM2": "BGM2", "Haikei2": "Haikei2"}
    for name, _ in FACES:
        refs[name] = name
    refs["NameTab"] = "AllText/NameTab"
    return element("NovelController", components=[dict({"type": "NovelMode"}, **refs)])


def novel_screen():
    elements = [
        rain_player(),
        element("Haikei", image=art("art/bg/novel_default.png")),
        element("Haikei2", active=False, image=art("art/bg/novel_shop_inside.png")),
    ]
    elements += [girl(name, picture) for name, picture in FACES]
    elements += [
        text_window(),
        element("TextSound", components=[
            {"type": "AudioSource", "clip": "sounds/tap.ogg", "loop": True, "volume": 0.35, "group": "SE"}]),
        music_player("BGM1", music("novel_bgm1.ogg", "track01.ogg")),
        music_player("BGM2", music("novel_bgm2.ogg", "track02.ogg")),
        # A tap anywhere: completes the running line, or goes on to the next one.
        element("NextPage", components=[btn(TextFader="AllText/qLabel")], onPress="NextPageStory"),
        element("FadeStart", active=False, colour=[0, 0, 0, 1],
                components=[{"type": "Fade", "fadeObj": "FadeStart", "fadeTime": 2}]),
        element("FadeEnd", active=False, colour=[0, 0, 0, 0],
                components=[{"type": "FadeOut", "fadeObj": "FadeEnd", "fadeTime": 3.5}]),
        novel_controller(),
    ]
    write("Ame2", elements)


def main():
    story_screen()
    novel_screen()


if __name__ == "__main__":
    main()
