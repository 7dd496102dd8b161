#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Lays out the campaign's levels in data/levels.json from a few rules, and keeps what a designer wrote by hand.

data/levels.json is the source a designer edits. This script makes levels from rules rather than typed out one by
one: each arena is a chapter that brings in its own enemy kinds a few at a time and ends with its boss; a level's
waves grow in number and in mix with the level's place in the campaign, and the strength of every wave follows one
curve. It remembers which levels it made (tools/make_levels.made.json: each one's place on the curve and a digest of
what it wrote): a run makes those again from the rules as they are now, and keeps every other level as it is (a
level added by hand, or one of its own that was edited since), saying which it kept. Tune the numbers at the top,
run it, then play or simulate the result. The file is written in the data files' compact style.

    python3 tools/make_levels.py             # makes its own levels again from the rules, keeps the others
    python3 tools/make_levels.py --print     # the same, and prints a one-line summary per level
    python3 tools/make_levels.py --new A     # adds a level made by the rules to arena A, before its boss level,
                                             # and counts it in the lobby's arenas (data/scenes/Lobby.json)
    python3 tools/make_levels.py --remake    # makes the whole campaign from the rules, dropping every hand edit
    python3 tools/make_levels.py --check     # only checks data/levels.json against the lobby's arenas
"""
import hashlib
import json
import math
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENEMIES = json.load(open(os.path.join(ROOT, "data", "enemies.json")))

# Arena chapters: how many levels each holds (its last is the boss level), (level within the arena, kind) for every
# kind the chapter brings in, and its boss. The lobby's arenas (matchesPerArena in data/scenes/Lobby.json) count
# the levels data/levels.json holds, hand-made ones too; --new adds to both.
ARENAS = [
    {"levels": 10, "new": [(0, "goblin"), (2, "rat"), (4, "skeleton"), (6, "orc")], "boss": "goblin_king"},  # meadow
    {"levels": 10, "new": [(0, "knight"), (3, "imp")], "boss": "orc_warlord"},                               # autumn
    {"levels": 10, "new": [(0, "mummy"), (4, "brute")], "boss": "pharaoh"},                                  # desert
    {"levels": 10, "new": [(0, "yeti")], "boss": "yeti_king"},                                               # snow
    {"levels": 10, "new": [(0, "golem")], "boss": "ogre_tyrant"},                                            # volcano
]
# Past the last level the last arena's levels repeat, pass p with 1 + STEP p + CURVE p^2 times the campaign's
# health and attack: the curve keeps pace with decks that grow faster the more gold a late player has earned.
REPEAT_STRENGTH_STEP = 0.4
REPEAT_STRENGTH_CURVE = 0.012

# The strength curve. Units arrive about one a second whatever their kind, so a level's unit count sets the
# battle's length and the mean health of its units how hard each second is: MEAN_HEALTH at level 0, growing by
# GROWTH_PER_LEVEL a level. A level carries at least FIRST_LEVEL_HEALTH (boss excluded).
FIRST_LEVEL_HEALTH = 300
MEAN_HEALTH = 30
GROWTH_PER_LEVEL = 1.033
# All levels but the first carry this much more health than the curve (more units of the same kinds).
HEALTH_SCALE = 1.3
# Single levels the balance simulator found out of line with their neighbours (a wave mix that hits harder or
# softer than its health says): their health is scaled by this factor.
ADJUST = {2: 0.898, 3: 0.824, 4: 0.53, 5: 1.592, 6: 0.529, 7: 0.55, 8: 1.002, 9: 0.915, 10: 0.48, 11: 0.687, 12: 1.376, 13: 1.58, 14: 0.716, 15: 0.503, 16: 2.817, 17: 2.476, 18: 0.774, 19: 1.0, 20: 1.148, 21: 1.433, 22: 0.721, 23: 0.635, 24: 0.8, 25: 1.599, 26: 0.742, 27: 0.849, 28: 1.103, 29: 1.951, 30: 0.62, 31: 0.796, 32: 0.918, 33: 0.98, 34: 0.514, 35: 0.857, 36: 0.98, 37: 0.797, 38: 0.552, 39: 1.041, 40: 0.85, 41: 0.771, 42: 0.717, 43: 0.882, 44: 0.826, 45: 0.661, 46: 0.607, 47: 0.661, 48: 0.771, 49: 1.928}
# Units of a level (the battle's length): FIRST_UNITS at level 0, EARLY_UNITS more over about the first
# EARLY_LEVELS levels, and UNITS_PER_LEVEL more each level.
FIRST_UNITS = 5
EARLY_UNITS = 24
EARLY_LEVELS = 5
UNITS_PER_LEVEL = 2.9
# How much more each wave carries than the one before, as a share of the first.
RAMP = 0.25
# A heavy wave's kinds are those nearest to this many times the level's mean unit health.
HEAVY = 2.5
# A swarm has this many times the health in its lightest kind as in its second.
SWARM_LEAN = 3.0
# From this level on the curve grows by LATE_GROWTH only: by then upgrades cost more and a player's deck grows
# more slowly.
KNEE = 40
LATE_GROWTH = 1.02
# Waves per level: from FIRST_WAVES at level 0, one more every WAVE_EVERY levels, at most MAX_WAVES.
FIRST_WAVES = 3
WAVE_EVERY = 6
MAX_WAVES = 10
# Most units in one wave.
MAX_WAVE_UNITS = 60
# Health restored by a health-up offer, by arena.
HEALTH_UP = [100, 150, 200, 250, 300]
# Escort of the boss: share of the level's health that walks in with it, and the kinds it is made of (a wave
# theme: "heavy", the arena's big hitters, makes the boss wave the peak of its level).
BOSS_ESCORT = 0.25
BOSS_GUARD = "heavy"

# What a wave brings, in turn: a swarm of the weakest kinds, a line of the middle ones, the heaviest, or a mix
# led by the newest kind.
THEMES = ["mix", "swarm", "line", "heavy"]


def units(index):
    """About how many units a level fields: a quick rise over the first levels, then a steady one."""
    return FIRST_UNITS + EARLY_UNITS * (1 - math.exp(-index / EARLY_LEVELS)) + UNITS_PER_LEVEL * index


def kinds_at(arena, level_in_arena):
    """Regular kinds a player has met by this level, weakest first, and the newest one."""
    pool, newest = [], None
    for a, chapter in enumerate(ARENAS[: arena + 1]):
        for at, kind in chapter["new"]:
            if a < arena or at <= level_in_arena:
                pool.append(kind)
                newest = kind
    pool.sort(key=lambda k: ENEMIES[k]["health"])
    return pool, newest


def marked(waves):
    """Waves after which an offer board opens: every two or three waves, never the last."""
    marks, w, step = [], 1, 2
    while w < waves - 1:
        marks.append(w)
        w += step
        step = 5 - step  # 2, 3, 2, 3, ...
    return marks


def options(level, board):
    """The three slot types of a board (each a preference the board may fall back from)."""
    if level == 0 and board == 0:
        return ["UpgradeCard", "UpgradeCard", "ReduceCooldown"]
    if board == 0:
        return ["NewHero", "UpgradeCard", "ReduceCooldown"]
    if board % 3 == 1:
        return ["UpgradeCard", "HealthUp", "ReduceCooldown"]
    if board % 3 == 2:
        return ["NewHero", "UpgradeCard", "UpgradeCard"]
    return ["UpgradeCard", "ReduceCooldown", "HealthUp"]


def closest(pool, health, n):
    """The n kinds of the pool whose health is nearest to `health`, lightest first."""
    ranked = sorted(pool, key=lambda k: abs(math.log(ENEMIES[k]["health"] / health)))
    return sorted(ranked[:n], key=lambda k: ENEMIES[k]["health"])


def pick(theme, pool, newest, mean, rng):
    """The kinds of a wave: the swarm the lightest, the line those near the level's mean unit health, the heavy
    ones well above it, the mix led by the newest kind."""
    if len(pool) == 1:
        return pool[:]
    if theme == "swarm":
        return pool[:2]
    if theme == "heavy":
        return closest(pool, mean * HEAVY, 2)
    if theme == "line":
        return closest(pool, mean, 2)
    others = [k for k in closest(pool, mean, 3) if k != newest]
    return [newest] + others[:1]


def fill(kinds, units, budget, theme, most=MAX_WAVE_UNITS):
    """Counts of each kind for a wave of about `units` units carrying about `budget` health: a swarm leans on its
    lightest kind, and kinds heavier than the budget allows come in fewer."""
    weights = [SWARM_LEAN, 1.0] if theme == "swarm" and len(kinds) == 2 else [1.0] * len(kinds)
    total_w = sum(weights)
    share = [units * w / total_w for w in weights]
    health = sum(n * ENEMIES[k]["health"] for n, k in zip(share, kinds))
    scale = budget / health if health > 0 else 1.0
    counts = [max(1, round(n * scale)) for n in share]
    while sum(counts) > most:
        i = counts.index(max(counts))
        counts[i] -= 1
    return [{"enemy": "enemy:" + k, "count": c} for k, c in zip(kinds, counts) if c > 0]


def place(index):
    """The arena chapter a place on the curve belongs to, the place within it, and the chapter's size."""
    first = 0
    for a, chapter in enumerate(ARENAS):
        if index < first + chapter["levels"]:
            return a, index - first, chapter["levels"]
        first += chapter["levels"]
    raise ValueError(f"place {index} is past the rules' {first} levels")


def level(index, rng=None):
    """The level the rules make at this place on the curve (0: the first level)."""
    arena, at, size = place(index)
    pool, newest = kinds_at(arena, at)
    # The level's health: its units times the mean health of a unit, which grows level by level.
    mean = MEAN_HEALTH * GROWTH_PER_LEVEL ** min(index, KNEE) * LATE_GROWTH ** max(0, index - KNEE)
    strength = max(FIRST_LEVEL_HEALTH, units(index) * mean) * ADJUST.get(index, 1.0) * (HEALTH_SCALE if index else 1.0)
    n = min(MAX_WAVES, FIRST_WAVES + index // WAVE_EVERY)
    boss = at == size - 1
    # Later waves carry more: weights 1, 1 + RAMP, 1 + 2 RAMP, ...
    weights = [1 + RAMP * w for w in range(n)]
    budget = strength * (1 - BOSS_ESCORT) if boss else strength
    count = units(index) * (1 - BOSS_ESCORT) if boss else units(index)
    marks = marked(n + (1 if boss else 0))
    waves = []
    for w in range(n):
        theme = THEMES[(index + w) % len(THEMES)]
        # From the snow arena on, every level closes with a swarm: the most units a player meets at once.
        if arena >= 3 and w == n - 1:
            theme = "swarm"
        # A kind met in this very level leads its first waves, alone at first.
        kinds = [newest] if newest and w == 0 and any(x == (at, newest) for x in ARENAS[arena]["new"]) else \
            pick(theme, pool, newest, mean, rng)
        share = weights[w] / sum(weights)
        waves.append({"enemies": fill(kinds, count * share, budget * share, theme)})
    if boss:
        escort = pick(BOSS_GUARD, pool, newest, mean, rng)
        wave = {"enemies": [{"enemy": "enemy:" + ARENAS[arena]["boss"], "count": 1}]}
        wave["enemies"] += fill(escort, units(index) * BOSS_ESCORT, strength * BOSS_ESCORT, "swarm", MAX_WAVE_UNITS - 1)
        waves.append(wave)
    for b, w in enumerate(marks):
        waves[w]["RoguelikeBool"] = True
        slots = []
        for t in options(index, b):
            slot = {"type": t}
            if t == "HealthUp":
                slot["healthAmount"] = HEALTH_UP[arena]
            slots.append(slot)
        waves[w]["roguelikeOptions"] = slots
    return {"waves": waves}


def digest(lv):
    """A digest of a level's content, whatever the file's formatting."""
    return hashlib.sha256(json.dumps(lv, sort_keys=True, separators=(",", ":")).encode()).hexdigest()[:16]


LEVELS = os.path.join(ROOT, "data", "levels.json")
LOBBY = os.path.join(ROOT, "data", "scenes", "Lobby.json")
MADE = os.path.join(ROOT, "tools", "make_levels.made.json")


def arena_progress(lobby):
    for obj in lobby["objects"]:
        for c in obj.get("components", []):
            if c.get("type") == "ArenaProgress":
                return c
    sys.exit("make_levels: data/scenes/Lobby.json has no ArenaProgress")


def check(levels_doc, lobby):
    """The campaign's places against the lobby's arenas: one line per fault."""
    faults = []
    manager = arena_progress(lobby)
    arenas = manager.get("matchesPerArena", [10])
    order = manager.get("levelOrderByGlobalMatch", [])
    camp = levels_doc["campaign"]
    n = len(camp["levels"])
    if sum(arenas) != n:
        faults.append(f"data/levels.json: /campaign/levels: {sum(arenas)} levels, one per match of the lobby's arenas "
                      f"(matchesPerArena {arenas} in data/scenes/Lobby.json), not {n}")
    if order and order != list(range(len(order))):
        faults.append("data/scenes/Lobby.json: /levelOrderByGlobalMatch: the levels in play order, 0, 1, 2, ..., "
                      "so the arena shown is the arena played")
    if order and len(order) != n:
        faults.append(f"data/scenes/Lobby.json: /levelOrderByGlobalMatch: {n} entries, one per level, not {len(order)}")
    if camp.get("repeatLast", 0) != arenas[-1]:
        faults.append(f"data/levels.json: /campaign/repeatLast: the last arena's {arenas[-1]} levels, "
                      f"not {camp.get('repeatLast', 0)}")
    return faults


def write(levels_doc, made, lobby=None):
    with open(LEVELS, "w") as f:
        json.dump(levels_doc, f, indent=1)
        f.write("\n")
    with open(MADE, "w") as f:
        json.dump({"made": made}, f, indent=1)
        f.write("\n")
    paths = [LEVELS]
    if lobby is not None:
        with open(LOBBY, "w") as f:
            json.dump(lobby, f, indent=1)
            f.write("\n")
        paths.append(LOBBY)
    # Written in the compact style every data file keeps.
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "format_data.py")] + paths, check=True)


def summary(levels):
    for i, lv in enumerate(levels):
        counts = [sum(e["count"] for e in w["enemies"]) for w in lv["waves"]]
        hp = sum(ENEMIES[e["enemy"][6:]]["health"] * e["count"] for w in lv["waves"] for e in w["enemies"]
                 if e.get("enemy") and e["enemy"][6:] in ENEMIES)
        marks = [j + 1 for j, w in enumerate(lv["waves"]) if w.get("RoguelikeBool")]
        print(f"{i:2d} waves {len(counts):2d} units {sum(counts):3d} (max {max(counts):2d}) health {hp:6d} "
              f"offers after {marks}")


def main(argv):
    levels_doc = json.load(open(LEVELS))
    lobby = json.load(open(LOBBY))
    camp = levels_doc["campaign"]
    if "--check" in argv:
        faults = check(levels_doc, lobby)
        for f in faults:
            print(f, file=sys.stderr)
        return 1 if faults else 0
    made_before = json.load(open(MADE))["made"] if os.path.exists(MADE) else []
    by_digest = {}
    for m in made_before:
        by_digest.setdefault(m["digest"], m["index"])

    if "--remake" in argv:
        total = sum(chapter["levels"] for chapter in ARENAS)
        places = list(range(total))
        remade = [level(i) for i in places]
        kept = [i for i, lv in enumerate(camp["levels"])
                if digest(lv) not in by_digest and (i >= total or digest(lv) != digest(remade[i]))]
        camp["levels"] = remade
        camp["repeatLast"] = ARENAS[-1]["levels"]
        camp["repeatStrengthStep"] = REPEAT_STRENGTH_STEP
        camp["repeatStrengthCurve"] = REPEAT_STRENGTH_CURVE
        if kept:
            print(f"make_levels: --remake dropped {len(kept)} levels made or edited by hand: {kept}")
        made = [{"index": i, "digest": digest(lv)} for i, lv in zip(places, camp["levels"])]
        manager = arena_progress(lobby)
        manager["matchesPerArena"] = [chapter["levels"] for chapter in ARENAS]
        if manager.get("levelOrderByGlobalMatch"):
            manager["levelOrderByGlobalMatch"] = list(range(total))
        write(levels_doc, made, lobby)
    elif "--new" in argv:
        at = argv.index("--new") + 1
        if at >= len(argv) or not argv[at].isdigit():
            sys.exit("make_levels: --new takes an arena index (0 is the first arena)")
        arena = int(argv[at])
        manager = arena_progress(lobby)
        arenas = manager.get("matchesPerArena", [10])
        if arena >= len(arenas) or arena >= len(ARENAS):
            sys.exit(f"make_levels: no arena {arena} (the lobby has arenas 0 to {len(arenas) - 1})")
        # Before the arena's last level, its boss level: made as the rules make the level before the boss.
        position = sum(arenas[:arena]) + arenas[arena] - 1
        index = sum(chapter["levels"] for chapter in ARENAS[:arena]) + ARENAS[arena]["levels"] - 2
        new = level(index)
        camp["levels"].insert(position, new)
        arenas[arena] += 1
        manager["matchesPerArena"] = arenas
        if manager.get("levelOrderByGlobalMatch"):
            manager["levelOrderByGlobalMatch"] = list(range(len(camp["levels"])))
        if arena == len(arenas) - 1:
            camp["repeatLast"] = arenas[-1]
        made = made_before + [{"index": index, "digest": digest(new)}]
        write(levels_doc, made, lobby)
        print(f"make_levels: level {position} added to arena {arena}, before its boss level (now {arenas[arena]} "
              f"matches in data/scenes/Lobby.json); edit it in data/levels.json")
    else:
        # The levels this script made are made again from today's rules; every other level is kept as it is.
        made, kept = [], []
        for i, lv in enumerate(camp["levels"]):
            index = by_digest.get(digest(lv))
            if index is None:
                kept.append(i)
                continue
            camp["levels"][i] = level(index)
            made.append({"index": index, "digest": digest(camp["levels"][i])})
        camp["repeatStrengthStep"] = REPEAT_STRENGTH_STEP
        camp["repeatStrengthCurve"] = REPEAT_STRENGTH_CURVE
        write(levels_doc, made)
        if kept:
            print(f"make_levels: kept {len(kept)} level{'' if len(kept) == 1 else 's'} made or edited by hand as they are: {kept} "
                  f"(--remake makes them from the rules again)")
    for f in check(levels_doc, lobby):
        print("make_levels: " + f, file=sys.stderr)
    if "--print" in argv:
        summary(camp["levels"])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
