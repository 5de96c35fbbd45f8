#!/usr/bin/env python3
"""Writes the level content, assets/scenes/levels.json: the level root with every level
definition (LevelSettings.perLevelOptions, levels 0 to 100) and the hand-made set of the first
tutorial level (the template "Tutorial").

levels.json is what the game reads and may be edited by hand; running this script again rewrites
it from the rules below:

    tools/gen_levels.py

Difficulty rises with the level number: more model groups (families 1 to 4, one group each),
more ten-sets, and less time per piece. Levels 0 and 3 are the tutorials;
their entries are placeholders that keep the numbering aligned (level 3's also holds the seconds
it gets when it starts on an empty clock).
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
FAMILIES = 4
MOST_PIECES = {1: 3, 2: 6, 3: 7}  # per model group, by its number of ten-sets

# The heap is spawned over the back of the floor, away from the slot row (each coordinate is drawn
# from min to max + 1), a little above it so that the pieces settle before the drop. Pieces that
# the drop throws forward land short of the slot row from here (and game.json's DropGuard stops
# those thrown high). Across, it keeps within the floor's walls (x = -3.6 to 3.6, game.json).
SPAWN_BOX = {
    "minXPosition": -3.0, "maxXPosition": 2.0,
    "minYPosition": 1.0, "maxYPosition": 3.0,
    "minZPosition": 1.5, "maxZPosition": 5.5,
}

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


def groups_of(level):
    """Model groups of a level as (family, ten-sets). A family has one group at most: ten-sets of
    two groups of one family can be mixed into tens that leave pieces no ten can take."""
    groups = min(FAMILIES, 1 + level // 8)
    ten_sets = min(3 * groups, max(groups, 1 + level // 5))
    base, extra = divmod(ten_sets, groups)
    first = level % FAMILIES  # rotate the families so that every one leads some levels
    return [((first + i) % FAMILIES + 1, base + (1 if i < extra else 0)) for i in range(groups)]


def seconds_of(level, groups):
    """Countdown: time per piece falls from 12 s at level 1 to 3 s at level 100, for the most
    pieces the groups can spawn, rounded up to 5 s and never below 30 s (the times-up panel
    closes itself only once a clock runs with 30 s or more). Checked with
    tenheap --verify-levels (docs/verify-levels.md): at the typical pace every level keeps a
    fifth of its time in every run, at the slow pace the first ten do."""
    per_piece = 12.0 - 9.0 * (level - 1) / (LAST_LEVEL - 1)
    pieces = sum(MOST_PIECES[n] for _, n in groups)
    return max(30, 5 * math.ceil(pieces * per_piece / 5))


# Level 3, the second tutorial, is not given a clock of its own: it runs on what level 2 leaves.
# Level 2 therefore holds time for both, so that a slow player starts level 3 with a minute or
# more for its six pieces.
CARRIED_CLOCK = {2: 120}
# A clock that holds no time when level 3 starts (the last level was lost and given up) would
# lose it at once: then it gets these seconds, a minute for its six pieces.
TUTORIAL_SECONDS = {3: 60}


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
    return {
        "levelDifficulty": difficulty_of(level),
        "timer": CARRIED_CLOCK.get(level, seconds_of(level, groups)),
        "modelGroups": [{"modelGroupName": f"Family {f}", "numberOfCombinations": n,
                         "models": models(f)} for f, n in groups],
    }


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
    root = {
        "name": "LevelRoot",
        "components": {
            "LevelSettings": {
                **SPAWN_BOX,
                **SPAWN_TURN,
                "levelText": "Canvas/Hud/LevelLabel/Number",
                "timer": "Canvas/Hud/Clock",
                "perLevelOptions": Levels(level_entry(n) for n in range(LAST_LEVEL + 1)),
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
