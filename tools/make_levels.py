#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes data/levels.json: the campaign of fifty levels, ten per arena.

The campaign is laid out here as rules rather than typed out level by level: each arena is a chapter that brings
in its own enemy kinds a few at a time and ends with its boss; a level's waves grow in number and in mix with the
level's place in the campaign, and the strength of every wave follows one curve. Tune the numbers at the top, run
this script, then play or simulate the result. Hand edits to data/levels.json are lost on the next run. The file is written in the data files' compact style.

    python3 tools/make_levels.py            # rewrites data/levels.json
    python3 tools/make_levels.py --print    # and prints a one-line summary per level
"""
import json
import math
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENEMIES = json.load(open(os.path.join(ROOT, "data", "enemies.json")))

LEVELS_PER_ARENA = 10
# Arena chapters: (level within the arena, kind) for every kind the chapter brings in, and its boss.
ARENAS = [
    {"new": [(0, "goblin"), (2, "rat"), (4, "skeleton"), (6, "orc")], "boss": "goblin_king"},   # meadow
    {"new": [(0, "knight"), (3, "imp")], "boss": "orc_warlord"},                                # autumn
    {"new": [(0, "mummy"), (4, "brute")], "boss": "pharaoh"},                                   # desert
    {"new": [(0, "yeti")], "boss": "yeti_king"},                                                # snow
    {"new": [(0, "golem")], "boss": "ogre_tyrant"},                                             # volcano
]
# Past the last level the last arena's levels repeat, pass p with 1 + STEP p + CURVE p^2 times the campaign's
# health and attack: the curve keeps pace with decks that grow faster the more gold a late player has earned.
REPEAT_LAST = LEVELS_PER_ARENA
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
ADJUST = {2: 0.898, 3: 0.824, 4: 0.53, 5: 1.592, 6: 0.529, 7: 0.55, 8: 1.002, 9: 0.915, 10: 0.48, 11: 0.687, 12: 1.376, 13: 1.58, 14: 0.716, 15: 0.503, 16: 2.817, 17: 2.476, 18: 0.774, 19: 1.15, 20: 1.148, 21: 1.433, 22: 0.721, 23: 0.635, 24: 0.97, 25: 1.599, 26: 0.742, 27: 0.849, 28: 1.103, 29: 1.951, 30: 0.706, 31: 0.796, 32: 0.918, 33: 0.98, 34: 0.514, 35: 0.857, 36: 0.98, 37: 0.797, 38: 0.552, 39: 1.041, 40: 0.85, 41: 0.771, 42: 0.717, 43: 0.882, 44: 0.826, 45: 0.661, 46: 0.607, 47: 0.661, 48: 0.771, 49: 1.928}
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


def level(index, rng):
    arena, at = divmod(index, LEVELS_PER_ARENA)
    pool, newest = kinds_at(arena, at)
    # The level's health: its units times the mean health of a unit, which grows level by level.
    mean = MEAN_HEALTH * GROWTH_PER_LEVEL ** min(index, KNEE) * LATE_GROWTH ** max(0, index - KNEE)
    strength = max(FIRST_LEVEL_HEALTH, units(index) * mean) * ADJUST.get(index, 1.0) * (HEALTH_SCALE if index else 1.0)
    n = min(MAX_WAVES, FIRST_WAVES + index // WAVE_EVERY)
    boss = at == LEVELS_PER_ARENA - 1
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


def main():
    rng = random.Random(23)
    levels = [level(i, rng) for i in range(len(ARENAS) * LEVELS_PER_ARENA)]
    out = {"campaign": {"levels": levels, "repeatLast": REPEAT_LAST, "repeatStrengthStep": REPEAT_STRENGTH_STEP,
                        "repeatStrengthCurve": REPEAT_STRENGTH_CURVE}}
    path = os.path.join(ROOT, "data", "levels.json")
    with open(path, "w") as f:
        json.dump(out, f, indent=1)
        f.write("\n")
    # Written in the compact style every data file keeps.
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "format_data.py"), path], check=True)
    if "--print" in sys.argv:
        for i, lv in enumerate(levels):
            counts = [sum(e["count"] for e in w["enemies"]) for w in lv["waves"]]
            hp = sum(ENEMIES[e["enemy"][6:]]["health"] * e["count"] for w in lv["waves"] for e in w["enemies"])
            marks = [j + 1 for j, w in enumerate(lv["waves"]) if w.get("RoguelikeBool")]
            print(f"{i:2d} waves {len(counts):2d} units {sum(counts):3d} (max {max(counts):2d}) health {hp:6d} "
                  f"offers after {marks}")


if __name__ == "__main__":
    main()
