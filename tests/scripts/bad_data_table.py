#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds malformed copies of data/ in a temporary folder and starts the real program on each with --data-dir.

Prints one row per case: its number, its name, the exit code and the first line the program wrote. Every broken
folder must exit 2 with a line naming the file, the place in it and what was expected; the two control folders
(the data as shipped, and an explicit null enemy, which is allowed) must exit 0.

usage: tests/scripts/bad_data_table.py [path/to/deckguard] [--markdown]
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "data")


def load(d, rel):
    with open(os.path.join(d, rel)) as f:
        return json.load(f)


def save(d, rel, obj):
    write(d, rel, json.dumps(obj, indent=1))


def write(d, rel, text):
    path = os.path.join(d, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode() if isinstance(text, str) else text)


def replace(d, rel, old, new):
    path = os.path.join(d, rel)
    with open(path) as f:
        text = f.read()
    if old not in text:
        raise SystemExit(f"case setup: {old!r} not in {rel}")
    write(d, rel, text.replace(old, new, 1))


def edit(rel, fn):
    """A case that loads a JSON file, changes it with fn and writes it back."""
    def run(d):
        obj = load(d, rel)
        fn(obj)
        save(d, rel, obj)
    return run


def enemy(field, value):
    return edit("enemies.json", lambda j: j["goblin"].__setitem__(field, value))


def card(field, value):
    return edit("cards.json", lambda j: j["inv_bee"].__setitem__(field, value))


def first_wave(fn):
    return edit("levels.json", lambda j: fn(j["campaign"]["levels"][0]["waves"][0]))


def count(value):
    return first_wave(lambda w: w["enemies"][0].__setitem__("count", value))


def lobby(field, value, part="CardShop"):
    def fn(scene):
        for o in walk(scene["objects"]):
            for c in o.get("components", []):
                if c.get("type") == part:
                    c[field] = value
                    return
        raise SystemExit("no " + part)
    return edit("scenes/Lobby.json", fn)


def walk(objs):
    for o in objs:
        yield o
        yield from walk(o.get("children", []))


def nested(depth):
    return '{"name": "deep", "children": [' * depth + '{"name": "leaf"}' + "]}" * depth


def wav(fmt=1, channels=1, rate=22050, bits=16, data=True):
    body = b"WAVE" + b"fmt " + struct.pack("<IHHIIHH", 16, fmt, channels, rate, rate * 2, 2, bits)
    if data:
        body += b"data" + struct.pack("<I", 4) + b"\0\0\0\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def svg(attrs):
    return f'<svg xmlns="http://www.w3.org/2000/svg" {attrs}><rect width="5" height="5"/></svg>'


def symlink_loop(rel):
    def run(d):
        path = os.path.join(d, rel)
        if os.path.exists(path):
            os.remove(path)
        os.symlink(os.path.basename(path), path)
    return run


def remove(rel):
    def run(d):
        path = os.path.join(d, rel)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    return run


def make_dir(rel):
    def run(d):
        remove(rel)(d)
        os.makedirs(os.path.join(d, rel))
    return run


def eleven_thousand_units(w):
    w["enemies"] = [{"enemy": "enemy:goblin", "count": 1000} for _ in range(11)]


CASES = [
    # 1. Crashes and hangs.
    ("moveSpeed 1e400", lambda d: replace(d, "enemies.json", '"moveSpeed": 0.45', '"moveSpeed": 1e400')),
    ("count 1e400", lambda d: replace(d, "levels.json", '"count": 2', '"count": 1e400')),
    ("-1e400 in a scene position", lambda d: replace(d, "scenes/Loading.json", "[0, 0, -10]", "[0, -1e400, -10]")),
    ("1e400 in a template", lambda d: replace(d, "templates/enemies/goblin.json", '"radius": 0.24', '"radius": 1e400')),
    ("svg width=\".\"", lambda d: write(d, "art/cards/inv_bee.svg", svg('width="." height="280"'))),
    ("svg 60-digit width", lambda d: write(d, "art/cards/inv_bee.svg", svg('width="' + "9" * 60 + '" height="280"'))),
    ("svg viewBox=\"0 0 . .\"", lambda d: write(d, "art/cards/inv_bee.svg", svg('viewBox="0 0 . ."'))),
    ("svg negative height", lambda d: write(d, "art/cards/inv_bee.svg", svg('width="200" height="-5"'))),
    ("svg whose root is not <svg>", lambda d: write(d, "art/cards/inv_bee.svg", "<html><body/></html>")),
    ("svg empty file", lambda d: write(d, "art/cards/inv_bee.svg", "")),
    ("svg with no size", lambda d: write(d, "art/cards/inv_bee.svg", svg(""))),
    ("png with a bad signature", lambda d: write(d, "art/cards/broken.png", b"GIF89a........................")),
    ("template symlink to itself", symlink_loop("templates/attacks/loop.json")),
    ("template nested 100,000 children deep", lambda d: write(d, "templates/deep.json", nested(100000))),
    ("template nested 5,000 children deep", lambda d: write(d, "templates/deep.json", nested(5000))),
    ("control: a template nested 40 objects deep (within the limits)", lambda d: write(d, "templates/deep.json", nested(40))),
    ("templates whose instances multiply a million times", lambda d: [write(
        d, f"templates/boom{k}.json",
        '{"name": "b", "children": [' + ", ".join([f'{{"template": "boom{k + 1}"}}'] * 10) + ']}' if k < 6
        else '{"name": "leaf"}') for k in range(7)]),
    # 2. Data that loads but can never play.
    ("count 2147483647", count(2147483647)),
    ("counts whose sum overflows", first_wave(lambda w: w.__setitem__(
        "enemies", [{"enemy": "enemy:goblin", "count": 2000000000}, {"enemy": "enemy:goblin", "count": 2000000000}]))),
    ("11,000 units in a wave", first_wave(eleven_thousand_units)),
    ("defaultBaseDmg 3000000000.0", lambda d: replace(d, "cards.json", '"defaultBaseDmg": 8', '"defaultBaseDmg": 3000000000.0')),
    ("count 10000000000.0", lambda d: replace(d, "levels.json", '"count": 2', '"count": 10000000000.0')),
    ("moveSpeed 1e39", enemy("moveSpeed", 1e39)),
    ("moveSpeed 25", enemy("moveSpeed", 25)),
    ("moveSpeed 0", enemy("moveSpeed", 0)),
    ("health 0", enemy("health", 0)),
    ("attack -1", enemy("attack", -1)),
    ("rewardedGold -5", enemy("rewardedGold", -5)),
    ("defaultBaseDmg 2,000,000", card("defaultBaseDmg", 2000000)),
    ("defaultBaseDmg -1", card("defaultBaseDmg", -1)),
    ("baseDmg 1,000,001", card("baseDmg", 1000001)),
    ("count 0", count(0)),
    ("count -1", count(-1)),
    ("count 1001", count(1001)),
    ("empty level list", edit("levels.json", lambda j: j["campaign"].__setitem__("levels", []))),
    ("a level with no waves", edit("levels.json", lambda j: j["campaign"]["levels"][0].__setitem__("waves", []))),
    ("offer wave with no options", first_wave(lambda w: w.update({"RoguelikeBool": True, "roguelikeOptions": []}))),
    ("enemy kind without a template", edit("enemies.json", lambda j: j["goblin"].pop("template"))),
    ("enemy template null", enemy("template", None)),
    ("enemy template without an EnemyBehaviour", enemy("template", "template:attacks/cog")),
    ("loading scene's next scene not in the build list", lambda d: replace(
        d, "scenes/Loading.json", '"nextSceneName": "Lobby"', '"nextSceneName": "Shop"')),
    ("build list with no scenes", lambda d: write(d, "scenes/build.json", '{"scenes": []}')),
    ("build list without the first scene Loading", lambda d: write(d, "scenes/build.json", '{"scenes": ["Lobby", "Game"]}')),
    ("build list without the battle scene Game", lambda d: write(d, "scenes/build.json", '{"scenes": ["Loading", "Lobby"]}')),
    ("build list naming a scene twice", lambda d: write(d, "scenes/build.json", '{"scenes": ["Loading", "Lobby", "Lobby", "Game"]}')),
    ("build list naming ../cards", lambda d: write(d, "scenes/build.json", '{"scenes": ["Loading", "../cards", "Lobby", "Game"]}')),
    ("wav that is not RIFF", lambda d: write(d, "audio/click.wav", b"ID3\x03\x00" + b"\0" * 64)),
    ("wav without a data chunk", lambda d: write(d, "audio/click.wav", wav(data=False))),
    ("wav with 0 channels", lambda d: write(d, "audio/click.wav", wav(channels=0))),
    ("wav of format 85 (mp3)", lambda d: write(d, "audio/click.wav", wav(fmt=85))),
    ("wav with 12-bit samples", lambda d: write(d, "audio/click.wav", wav(bits=12))),
    ("wav empty file", lambda d: write(d, "audio/click.wav", "")),
    ("negative unlock price", lobby("wizardUnlockPrices", [0, 150, -250, 350])),
    ("negative upgradePriceBase", lobby("upgradePriceBase", -100)),
    ("negative matchesPerArena", lobby("matchesPerArena", [10, -1], "ArenaProgress")),
    ("negative levelOrderByGlobalMatch", lobby("levelOrderByGlobalMatch", [0, 1, -2], "ArenaProgress")),
    ("position x 1e39 (float overflow)", lambda d: replace(d, "scenes/Loading.json", "[0, 0, -10]", "[1e39, 0, -10]")),
    ("rotation 1e39", lambda d: replace(d, "scenes/Loading.json", '"position": [0, 0, -10]', '"position": [0, 0, -10], "rotation": 1e39')),
    ("goldAmountMultiplier 1e39", first_wave(lambda w: w.__setitem__("goldAmountMultiplier", 1e39))),
    ("health 18446744073709551616", lambda d: replace(d, "enemies.json", '"health": 60', '"health": 18446744073709551616')),
    ("health 18446744073709551615", lambda d: replace(d, "enemies.json", '"health": 60', '"health": 18446744073709551615')),
    ("health -9223372036854775809", lambda d: replace(d, "enemies.json", '"health": 60', '"health": -9223372036854775809')),
    ("health 60.5", enemy("health", 60.5)),
    # The usual mistakes.
    ("malformed JSON (trailing comma)", lambda d: replace(d, "enemies.json", '"rewardedGold": 2,', '"rewardedGold": 2,,')),
    ("cards.json is an array", lambda d: write(d, "cards.json", "[]")),
    ("wrong type: health \"lots\"", enemy("health", "lots")),
    ("wrong type: moveSpeed \"fast\"", enemy("moveSpeed", "fast")),
    ("wrong type: RoguelikeBool \"yes\"", first_wave(lambda w: w.__setitem__("RoguelikeBool", "yes"))),
    ("wrong type: enemies is an object", first_wave(lambda w: w.__setitem__("enemies", {}))),
    ("unknown key in an enemy", enemy("hp", 3)),
    ("unknown key in a scene object", lambda d: replace(d, "scenes/Loading.json", '"name": "Loader",', '"name": "Loader", "colour": 1,')),
    ("unknown component type", lambda d: replace(d, "scenes/Loading.json", '"type": "LoadingScene"', '"type": "LoadingScreen"')),
    ("unknown attackType name", card("attackType", "Inventor_Laser")),
    ("bad reference: enemy:dragon", first_wave(lambda w: w["enemies"][0].__setitem__("enemy", "enemy:dragon"))),
    ("bad reference: card:nope in a hero", edit("heroes.json", lambda j: j["Wizard"]["heroCards"].__setitem__(0, "card:nope"))),
    ("bad reference: missing sprite", card("artwork", "sprite:cards/nope")),
    ("bad reference: sprite outside art/", card("artwork", "sprite:../../etc/passwd")),
    ("bad reference: missing template", card("fireObject", "template:attacks/nope")),
    ("bad reference: wrong asset kind", card("artwork", "card:inv_bomb")),
    ("bad reference: #id not in the file", lambda d: replace(d, "scenes/Loading.json", '"slider": "#bar"', '"slider": "#nobar"')),
    ("duplicate id in a file", lambda d: replace(d, "scenes/Loading.json", '"name": "Loader",', '"name": "Loader", "id": "bar",')),
    ("template instance of a missing template", lambda d: write(d, "templates/extra.json", '{"template": "nowhere/none"}')),
    ("template that contains itself", lambda d: write(d, "templates/selfish.json", '{"children": [{"template": "selfish"}]}')),
    ("override of an unknown field", lambda d: write(d, "templates/extra.json",
                                                     '{"template": "enemies/goblin", "set": {"Rigidbody2D.mass2": 1}}')),
    ("missing file: levels.json", remove("levels.json")),
    ("missing file: a scene of the build list", remove("scenes/Game.json")),
    ("missing file: scenes/build.json", remove("scenes/build.json")),
    ("missing file: an enemy template", remove("templates/enemies/orc.json")),
    ("missing file: a card's art", remove("art/cards/inv_cog.svg")),
    ("missing file: a sound", remove("audio/click.wav")),
    ("scene file is a folder", make_dir("scenes/Game.json")),
    ("levels.json is a symlink to itself", symlink_loop("levels.json")),
    ("empty enemies.json", lambda d: write(d, "enemies.json", "")),
    ("binary garbage in cards.json", lambda d: write(d, "cards.json", bytes(range(256)))),
    ("invalid UTF-8 in a string", lambda d: write(d, "enemies.json", b'{"gob\xff\xfelin": {}}')),
    ("animation clip with a negative length", edit("anim/deck_shuffle.json", lambda j: j.__setitem__("length", -1))),
    ("resources.json naming a missing sprite", edit("resources.json", lambda j: j.__setitem__("Sprites/Hero/ghost", "sprite:heroes/ghost"))),
    # Controls: these must start.
    ("control: the data as shipped", lambda d: None),
    ("control: an explicit null enemy (skipped at spawn)", first_wave(lambda w: w["enemies"][0].__setitem__("enemy", None))),
]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    markdown = "--markdown" in sys.argv
    binary = args[0] if args else os.path.join(ROOT, "build", "deckguard")
    tmp = tempfile.mkdtemp(prefix="deckguard-baddata-")
    failures = 0
    if markdown:
        print("| # | case | exit | first line |\n|---|---|---|---|")
    try:
        for i, (name, setup) in enumerate(CASES, 1):
            d = os.path.join(tmp, f"case{i:02d}")
            shutil.copytree(DATA, d, symlinks=True)
            setup(d)
            save_dir = os.path.join(tmp, f"save{i:02d}")
            try:
                p = subprocess.run([binary, "--headless", "--frames", "1", "--save-dir", save_dir, "--data-dir", d],
                                   capture_output=True, text=True, errors="replace", timeout=60)
                code, out = p.returncode, (p.stderr + p.stdout)
            except subprocess.TimeoutExpired:
                code, out = "timeout", ""
            lines = [l for l in out.splitlines() if l.strip()]
            first = lines[0].replace(tmp + "/", "") if lines else ""
            want = 0 if name.startswith("control") else 2
            ok = code == want and (want == 0 or (len(lines) == 1 and first.startswith("deckguard: bad data")))
            failures += not ok
            if markdown:
                print(f"| {i} | {name} | {code} | `{first.replace('|', '/')}` |")
            else:
                print(f"{i:3d} {'ok ' if ok else 'BAD'} exit {code}  {name}\n      {first}")
            shutil.rmtree(d, ignore_errors=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{len(CASES)} cases, {failures} not as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
