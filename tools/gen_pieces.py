#!/usr/bin/env python3
"""Writes the numbered-piece templates (assets/scenes/pieces.json) and the small heap of the test
scene (the part of assets/scenes/test_scene.json between the "generated heap" marker lines).

Every piece of a family shares one look (colour and surface pattern, so that colour-blind players
can tell the families apart), one rigid body and one set of drag values; only the digit and its
collider boxes differ. The boxes are the renderer's (digitColliderBoxes, read through the small
tools/digit_boxes.cpp, which this script compiles). Change a value here and run it again:

    tools/gen_pieces.py
"""

import argparse
import json
import pathlib
import re
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
PIECES = ROOT / "assets/scenes/pieces.json"
TEST_SCENE = ROOT / "assets/scenes/test_scene.json"

# Family number -> (name, colour, pattern, shape). Apart in lightness as well as hue (blue
# darkest, then red, teal, yellow), so that they stay apart for players without red, green or blue
# cones, and all well above the dark floor (assets/scenes/game.json). Families 5 and 6 arrive in
# later levels (tools/gen_levels.py), each with a pattern of its own, so colour never tells them
# alone. Five colours are about as many as stay apart for every kind of colour vision under the
# game's light: family 6 is told by its outline, a hexagonal tile carrying a light digit, where
# its copper may come near the red or the yellow.
FAMILIES = {
    1: ("Red", [0.92, 0.25, 0.20, 1], "Plain", "Digit"),
    2: ("Blue", [0.25, 0.48, 1.00, 1], "Stripes", "Digit"),
    3: ("Teal", [0.25, 0.85, 0.72, 1], "Dots", "Digit"),
    4: ("Yellow", [1.00, 0.88, 0.30, 1], "Checker", "Digit"),
    5: ("Lavender", [0.78, 0.70, 1.00, 1], "Rings", "Digit"),
    6: ("Copper", [0.66, 0.38, 0.20, 1], "Grid", "Tile"),
}

PIECE_SCALE = 1.4  # the glyph is 1 unit high: pieces are 1.4 high, about 0.9 wide, 0.42 deep
# Glyph face (+z) up, its top (+y) along +z, away from the camera at -z, and its right (+x) along
# -x, which is screen-right for a camera looking along +z: the digit reads upright, unmirrored.
# Carried and slotted pieces turn to this too; a piece lying tilted would tip over in its slot.
FACE_UP = [-90, 180, 0]

# A high angular drag: a thin slab that lands on the heap stops turning within a few tenths of a
# second instead of rolling onto its edge or back, and still falls over an edge it hangs off.
# Slick pieces (0.15 against a piece's 0.15 is 0.02; against the floor's 0.6, 0.09): one that lands
# leaning on another slides off it and lies flat, instead of resting tilted away from the camera
# with a neighbour on top holding it there, where no righting can free it.
RIGID_BODY = {"mass": 1, "drag": 0.5, "angularDrag": 15, "friction": 0.15}

# A gain of 500 at a 0.02 s physics step closes a fifth of the gap to the pointer every step
# (about 0.1 s to follow); maxSpeed keeps a flick from tunnelling through the slot area.
DRAG = {
    "rb": "#self",
    "dragMultiplier": 500,
    "yHeight": 2.0,
    "yHeightTime": 0.12,
    "dragRotation": FACE_UP,
    "rotationTime": 0.15,
    "dragScale": [1.7, 1.7, 1.7],
    "dragScaleTime": 0.12,
    "originalScaleTime": 0.15,
    "maxSpeed": 30,
}

# A piece that comes to rest unreadable (on its edge or back, or turned far) turns back face up,
# keeping a little of its turn about the vertical so that the heap does not look combed.
RIGHTING = {"rb": "#self", "faceUp": FACE_UP, "keepTurn": 15}

TEN_SCALE = 1.6
# Ten0: the ten model of a merge whose family could not be told (tenModels[0]).
NO_FAMILY = (None, [0.92, 0.92, 0.95, 1], "Plain")

# The slot ray runs straight through the centre of a piece lying on its slot: a glyph whose boxes
# leave the centre open (1, 4, 7) gets a hub box there, so that the ray meets the piece.
HUB = {"center": [0.0, 0.0, 0.0], "size": [0.3, 0.3, 0.3]}
HUB_CLEARANCE = 0.1  # radius of the centre disc that one box must cover, in glyph units


def covers_centre(boxes):
    c = HUB_CLEARANCE
    return any(abs(b["center"][0]) + c <= b["size"][0] / 2 and abs(b["center"][1]) + c <= b["size"][1] / 2
               for b in boxes)


def renderer_boxes():
    """The collider boxes of the renderer's meshes: by digit for the glyph meshes
    (game/pieces/glyph_meshes.h), and under "tile" for a tile (game/pieces/tile_meshes.h)."""
    with tempfile.TemporaryDirectory() as tmp:
        exe = pathlib.Path(tmp) / "digit_boxes"
        sources = ["tools/digit_boxes.cpp", "game/pieces/glyph_meshes.cpp", "game/pieces/tile_meshes.cpp",
                   "platform/visual/swept_strokes.cpp", "platform/visual/primitive_meshes.cpp",
                   "platform/visual/mesh_data.cpp", "platform/core/math.cpp"]
        subprocess.run(["c++", "-std=c++20", "-O1", "-I.", *sources, "-o", str(exe)], cwd=ROOT, check=True)
        table = json.loads(subprocess.run([str(exe)], check=True, capture_output=True, text=True).stdout)

    def sized(boxes):
        return [{"center": r3(b["center"]), "size": r3([2 * e for e in b["halfExtents"]])} for b in boxes]

    out = {}
    for digit in range(1, 10):
        boxes = sized(table[str(digit)])
        if not covers_centre(boxes):
            boxes.append(HUB)
        out[digit] = boxes
    out["tile"] = sized(table["tile"])
    return out


def r3(v):
    return [round(float(x), 4) for x in v]


def piece(name, family, digit, boxes, position=None):
    _, color, pattern, shape = FAMILIES[family]
    if shape == "Tile":
        boxes = boxes["tile"]  # one tile for every digit: the ray meets its middle
    else:
        boxes = boxes[digit]
    o = {"name": name, "tag": "Number", "layer": 7}
    if position is not None:
        o["position"] = r3(position)
        o["rotation"] = FACE_UP
    o["scale"] = [PIECE_SCALE] * 3
    o["components"] = {
        "MeshRenderer": {"mesh": shape, "digit": digit, "color": color, "pattern": pattern},
        "RigidBody": RIGID_BODY,
        "Collider": {"shape": "Compound", "boxes": boxes},
        "Number": {"numberValue": digit, "modelID": family},
        "DragVelocity": DRAG,
        "FaceUpRighting": RIGHTING,
    }
    return o


def ten(family):
    _, color, pattern = NO_FAMILY if family == 0 else FAMILIES[family][:3]
    return {
        "name": f"Ten{family}",
        "scale": [TEN_SCALE] * 3,
        "components": {"MeshRenderer": {"mesh": "Ten", "color": color, "pattern": pattern}},
    }


# Small JSON writer: objects one key per line, short lists and leaf objects on one line.
def dump(v, indent=0):
    pad = "  " * indent
    inline = json.dumps(v, ensure_ascii=False, separators=(", ", ": "))
    leaf = not isinstance(v, (dict, list)) or all(
        not isinstance(x, (dict, list)) or (isinstance(x, list) and len(x) <= 4)
        for x in (v.values() if isinstance(v, dict) else v))
    if leaf and len(inline) + len(pad) <= 100:
        return "{ " + inline[1:-1] + " }" if isinstance(v, dict) and v else inline
    if isinstance(v, dict):
        items = [f'{pad}  {json.dumps(k)}: {dump(x, indent + 1).lstrip()}' for k, x in v.items()]
        return "{\n" + ",\n".join(items) + f"\n{pad}}}"
    items = [pad + "  " + dump(x, indent + 1).lstrip() for x in v]
    return "[\n" + ",\n".join(items) + f"\n{pad}]"


# The test heap: (family, digit, x, z) lying face up on the floor, rows listed left to right on
# screen (x falls) and nearest the camera first.
HEAP = [
    (1, 4, 2.2, 0.6), (1, 6, 0.7, 0.6), (1, 7, -0.8, 0.6), (1, 5, -2.3, 0.6),
    (1, 2, 2.2, 2.6), (1, 3, 0.7, 2.6), (2, 1, -0.8, 2.6), (2, 9, -2.3, 2.6),
    (2, 5, 0.7, 4.6),
]
HEAP_Y = 0.22  # half the piece's depth above the floor


def main():
    argparse.ArgumentParser(description=__doc__.splitlines()[0]).parse_args()
    boxes = renderer_boxes()
    templates = [piece(f"Piece{f}_{d}", f, d, boxes) for f in FAMILIES for d in range(1, 10)]
    templates += [ten(f) for f in [0, *FAMILIES]]
    header = (
        "// Numbered-piece templates, written by tools/gen_pieces.py (edit the script, not this\n"
        "// file). Piece<family>_<digit> for families 1 to 6 and digits 1 to 9: tag \"Number\", layer\n"
        "// 7, a compound collider fitted to the glyph (or the tile), a Number and a DragVelocity. A\n"
        "// level's ModelGroup.models lists one family: [null, \"template:Piece1_1\", ...,\n"
        "// \"template:Piece1_9\"].\n"
        "// Ten<family> is the family's ten model, for SlotManager.tenModels (index = family; Ten0\n"
        "// for a merge whose family is not known).\n")
    PIECES.write_text(header + dump({"templates": templates}) + "\n")

    heap = {"name": "Heap", "children": [
        piece(f"F{f}_{d}", f, d, boxes, [x, HEAP_Y, z]) for f, d, x, z in HEAP]}
    text = TEST_SCENE.read_text()
    begin, end = "// BEGIN generated heap", "// END generated heap"
    pattern = re.compile(re.escape(begin) + r".*?" + re.escape(end), re.S)
    if not pattern.search(text):
        raise SystemExit(f"{TEST_SCENE}: no lines '{begin}' ... '{end}' to fill")
    body = "\n".join("    " + line for line in dump(heap).splitlines())
    TEST_SCENE.write_text(pattern.sub(lambda _: f"{begin}\n{body},\n    {end}", text))


if __name__ == "__main__":
    main()
