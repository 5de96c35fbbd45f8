#!/usr/bin/env python3
"""Writes the level content, assets/scenes/levels.json: the level root with every level
definition (LevelSettings.perLevelOptions, levels 0 to 100) and the hand-made set of the first
tutorial level (the template "Tutorial").

levels.json is what the game reads and may be edited by hand; running this script again rewrites
it from the rules below:

    tools/gen_levels.py

Difficulty comes in a rhythm of ten levels rather than one slope: every fifth level is hard and
every tenth harder still (both marked on the main menu and paying a clear bonus), the level after
each is a breather, and the levels between climb. Under the rhythm the heap grows with the level
number, new families join every few dozen levels (FAMILY_FROM), and the spawn box follows the
heap's size and a shape that changes from level to level. After level 10 no level spawns the same
heap as its neighbour (checked here and by tenheap --verify-levels), and no level's clock gives
more seconds per piece than level 1's (checked here and by tests/apps/level_content_test.cpp).
Levels 0 and 3 are the tutorials; their entries are placeholders that keep the numbering aligned
(level 3's also holds the seconds it gets when it starts on an empty clock).
"""

import json
import math
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
LEVELS = ROOT / "assets/scenes/levels.json"
PIECES = ROOT / "assets/scenes/pieces.json"

LAST_LEVEL = 100
TUTORIAL_LEVELS = (0, 3)
# The first level of each family (pieces.json); a family's first levels lead with it.
FAMILY_FROM = {1: 1, 2: 6, 3: 14, 4: 22, 5: 35, 6: 56}
NEW_FAMILY_LEVELS = 4  # levels that lead with a family after it joins
MOST_PIECES = {1: 3, 2: 6, 3: 7}  # per model group, by its number of ten-sets
DIFFERENT_FROM = 11  # from here on no level spawns the heap of the level before it
# The largest heap: more than this many ten-sets pile up so that pieces come to lie on each
# other's edges, where their digits no longer read (tests/game/pieces/heap_reading_test.cpp).
MOST_TEN_SETS = 15

# The rhythm, by the level's place in its ten: (role, heap factor, seconds per piece factor,
# clear bonus in diamonds). Hard levels have a larger heap, one more family and less time per
# piece; a breather the opposite.
RHYTHM = {
    1: ("Breather", 0.65, 1.25, 2),
    2: ("Normal", 0.85, 1.05, 2),
    3: ("Normal", 0.95, 0.98, 2),
    4: ("Normal", 1.05, 0.92, 2),
    5: ("Hard", 1.3, 0.75, 6),
    6: ("Breather", 0.7, 1.2, 2),
    7: ("Normal", 0.9, 1.02, 2),
    8: ("Normal", 1.0, 0.95, 2),
    9: ("Normal", 1.1, 0.9, 2),
    0: ("Hardest", 1.45, 0.62, 12),
}
HARD_ROLES = ("Hard", "Hardest")

# The heap is spawned over the back of the floor, away from the slot row (each coordinate is drawn
# from min to max + 1), a little above it so that the pieces settle before the drop. Pieces that
# the drop throws forward land short of the slot row from here (and game.json's DropGuard stops
# those thrown high). Across, it keeps within the floor's walls (x = -3.6 to 3.6, game.json).
# Every level's own box lies inside this one.
SPAWN_BOX = {
    "minXPosition": -3.0, "maxXPosition": 2.0,
    "minYPosition": 1.0, "maxYPosition": 3.0,
    "minZPosition": 1.5, "maxZPosition": 5.5,
}
# A small heap lies close together in the middle; the largest spreads over the whole box. The
# shape turns with the level: as wide as the heap wants, narrower and deeper, or dropped from
# higher (which scatters it more).
FULL_HEAP = 20  # pieces at which a level gets the whole box
BOX_SHAPES = ({"width": 0.0, "depth": 0.0, "height": 0.0},
              {"width": -0.5, "depth": 0.5, "height": 0.0},
              {"width": -0.5, "depth": 0.0, "height": 1.0})

# The one turn that the pieces of a combination group share (Euler degrees, both ends included):
# face up, the digit's top away from the camera, turned about the vertical no more than a digit
# still reads at a glance. Without these fields a group may be turned any way at all.
SPAWN_TURN = {"minRotation": [-90, 160, 0], "maxRotation": [-90, 200, 0]}

# The first tutorial: three pairs of one family lying face up in the middle of the play area,
# no pair side by side, so that the hand's carries (assets/scenes/tutorials.json) cross the heap
# and a wrong pair (9 + 3, 7 + 8, ...) is as near as a right one.
TUTORIAL_PIECES = [(1, 9, [1.6, 0.22, 2.2]), (1, 3, [0.0, 0.22, 2.2]), (1, 8, [-1.6, 0.22, 2.2]),
                   (1, 7, [1.6, 0.22, 4.4]), (1, 1, [0.0, 0.22, 4.4]), (1, 2, [-1.6, 0.22, 4.4])]
FACE_UP = [-90, 180, 0]


def rhythm_of(level):
    return RHYTHM[level % 10]


def families_of(level):
    """The families a level may use, the newest first while it is new."""
    known = sorted(f for f, first in FAMILY_FROM.items() if first <= level)
    newest = known[-1]
    if level < FAMILY_FROM[newest] + NEW_FAMILY_LEVELS:
        return [newest] + known[:-1]
    first = level % len(known)  # rotate the families so that every one leads some levels
    return known[first:] + known[:first]


def groups_of(level):
    """Model groups of a level as (family, ten-sets). A family has one group at most: ten-sets of
    two groups of one family can be mixed into tens that leave pieces no ten can take."""
    role, heap, _, _ = rhythm_of(level)
    trend = (level - 1) / (LAST_LEVEL - 1)
    families = families_of(level)
    ten_sets = max(1, min(MOST_TEN_SETS, round((1.5 + 10.5 * trend) * heap)))
    groups = math.ceil(ten_sets / 3) + (1 if role in HARD_ROLES and level > 5 else 0)
    groups = max(1, min(len(families), groups, ten_sets))
    ten_sets = min(ten_sets, 3 * groups)
    base, extra = divmod(ten_sets, groups)
    return [(families[i], base + (1 if i < extra else 0)) for i in range(groups)]


def most_pieces(groups):
    return sum(MOST_PIECES[n] for _, n in groups)


def seconds_of(level, groups):
    """Countdown: time per piece falls from 12 s at level 1 towards 3 s (6.9 s at level 30, 3.5 s
    at level 100), scaled by the level's place in the rhythm and never below 2.5 s (the typical
    pace needs about 1.9 s), for the most pieces the groups can spawn,
    rounded up to 5 s and never below 30 s (the times-up panel closes itself only once a clock
    runs with 30 s or more). Checked with tenheap --verify-levels (docs/verify-levels.md): at
    the typical pace every level keeps a fifth of its time in every run, at the slow pace the
    first ten do."""
    _, _, factor, _ = rhythm_of(level)
    per_piece = max(2.5, (3.0 + 9.0 * math.exp(-(level - 1) / 35)) * factor)
    return max(30, 5 * math.ceil(most_pieces(groups) * per_piece / 5))


def spawn_box_of(level, groups):
    """The level's own box (min and max corners, each coordinate drawn from min to max + 1)."""
    lo = [SPAWN_BOX["minXPosition"], SPAWN_BOX["minYPosition"], SPAWN_BOX["minZPosition"]]
    hi = [SPAWN_BOX["maxXPosition"] + 1, SPAWN_BOX["maxYPosition"] + 1,
          SPAWN_BOX["maxZPosition"] + 1]
    fill = min(1.0, most_pieces(groups) / FULL_HEAP)
    shape = BOX_SHAPES[level % len(BOX_SHAPES)]
    width = min(hi[0] - lo[0], 4.5 + 2.5 * fill + shape["width"])
    depth = min(hi[2] - lo[2], 3.0 + 1.0 * fill + shape["depth"])
    height = min(hi[1] - lo[1], 2.0 + shape["height"])
    centre_x = (lo[0] + hi[0]) / 2
    # Near the slot row: the back of the floor stays free for the heap to spread when it grows.
    box_lo = [centre_x - width / 2, hi[1] - height, lo[2]]
    box_hi = [centre_x + width / 2, hi[1], lo[2] + depth]
    return ([round(v, 2) for v in box_lo], [round(v - 1, 2) for v in box_hi])


# A clock that holds no time when level 3 starts (the last level was lost and given up) would
# lose it at once: then it gets these seconds, a minute for its nine pieces.
TUTORIAL_SECONDS = {3: 60}
# Level 3, the second tutorial, is not given a clock of its own: it runs on what level 2 leaves.
# Level 2's clock therefore holds its own seconds by the rule below and, on top, the minute of
# the tutorial after it: a player who takes all of level 2's own seconds still starts level 3
# with a minute for its nine pieces (game.json, UIManager.level2Objects).
CARRIES_INTO = {2: 3}


def difficulty_of(level):
    for limit, name in ((10, "Easy"), (30, "Medium"), (60, "Hard")):
        if level < limit:
            return name
    return "Expert"


def models(family):
    return [None] + [f"template:Piece{family}_{v}" for v in range(1, 10)]


def level_entry(level):
    if level in TUTORIAL_LEVELS:
        return {"levelDifficulty": "Tutorial (placeholder: spawned by UIManager)",
                "timer": TUTORIAL_SECONDS.get(level, 0),
                "modelGroups": []}
    groups = groups_of(level)
    role, _, _, bonus = rhythm_of(level)
    spawn_min, spawn_max = spawn_box_of(level, groups)
    return {
        "levelDifficulty": f"{difficulty_of(level)}, {role}",
        "timer": seconds_of(level, groups) + TUTORIAL_SECONDS.get(CARRIES_INTO.get(level), 0),
        "modelGroups": [{"modelGroupName": f"Family {f}", "numberOfCombinations": n,
                         "models": models(f)} for f, n in groups],
        "spawnMin": spawn_min,
        "spawnMax": spawn_max,
        "hard": role in HARD_ROLES,
        "clearBonus": bonus,
    }


def alike(a, b):
    """The game's own test (levelsAlike): the same families and ten-sets in the same box."""
    def heap(e):
        return sorted((g["models"][1], g["numberOfCombinations"]) for g in e["modelGroups"])
    return (heap(a) == heap(b) and a.get("spawnMin") == b.get("spawnMin")
            and a.get("spawnMax") == b.get("spawnMax"))


def check_clocks(entries):
    """No level is easier on time than the first: a clock gives no more seconds per piece than
    level 1's (level 2's without the seconds it holds for the tutorial after it)."""
    def per_piece(n):
        held = TUTORIAL_SECONDS.get(CARRIES_INTO.get(n), 0)
        return (entries[n]["timer"] - held) / most_pieces(groups_of(n))
    first = per_piece(1)
    for n in range(2, len(entries)):
        if n not in TUTORIAL_LEVELS and per_piece(n) > first:
            raise SystemExit(f"level {n} gives {per_piece(n):.1f} s per piece, more than level 1's "
                             f"{first:.1f} s: change the rules")


def check_neighbours(entries):
    for n in range(DIFFERENT_FROM, len(entries)):
        if alike(entries[n - 1], entries[n]):
            raise SystemExit(f"level {n} spawns the same heap as level {n - 1}: change the rules")


def read_templates():
    text = PIECES.read_text()
    text = re.sub(r"^\s*//.*$", "", text, flags=re.M)
    return {t["name"]: t for t in json.loads(text)["templates"]}


def tutorial_template():
    templates = read_templates()
    children = []
    for family, value, position in TUTORIAL_PIECES:
        source = templates[f"Piece{family}_{value}"]
        piece = {k: source[k] for k in ("name", "tag", "layer") if k in source}
        piece.update(position=position, rotation=FACE_UP)
        piece.update({k: v for k, v in source.items() if k not in piece})
        children.append(piece)
    return {"name": "Tutorial", "children": children}


class Levels(list):
    """The level list, written with a "// level N" line before each entry."""


def dump(value, indent):
    """JSON with short arrays and records on one line, the rest one item per line."""
    if isinstance(value, Levels):
        pad = " " * (indent + 2)
        items = [f"{pad}// level {n}\n{pad}{dump(v, indent + 2)}" for n, v in enumerate(value)]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    one_line = json.dumps(value)
    flat = isinstance(value, list) and all(v is None or isinstance(v, str) for v in value)
    if flat or len(one_line) + indent <= 110 or not isinstance(value, (dict, list)):
        return one_line
    pad = " " * (indent + 2)
    if isinstance(value, list):
        items = [pad + dump(v, indent + 2) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = [pad + json.dumps(k) + ": " + dump(v, indent + 2) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def main():
    entries = Levels(level_entry(n) for n in range(LAST_LEVEL + 1))
    check_neighbours(entries)
    check_clocks(entries)
    root = {
        "name": "LevelRoot",
        "components": {
            "LevelSettings": {
                **SPAWN_BOX,
                **SPAWN_TURN,
                "levelText": "Canvas/Hud/LevelLabel/Number",
                "timer": "Canvas/Hud/Clock",
                "perLevelOptions": entries,
            }
        },
    }
    header = (
        "// Level content: the level root (LevelSettings: spawn box and the definitions of levels\n"
        "// 0 to 100, entry N is level N; 0 and 3 are tutorial placeholders) and the hand-made set\n"
        "// of level 0 (template \"Tutorial\"). Written by tools/gen_levels.py; edit by hand or\n"
        "// change the script and run it again (which rewrites this file).\n")
    doc = {"include": ["pieces.json"], "templates": [tutorial_template()], "objects": [root]}
    LEVELS.write_text(header + dump(doc, 0) + "\n")


if __name__ == "__main__":
    main()
