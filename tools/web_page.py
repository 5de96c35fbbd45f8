#!/usr/bin/python3
"""The web page's build steps that emscripten does not take (web/CMakeLists.txt runs them).

  web_page.py stage OUT --scene FILE --font FILE --sources DIR...
      What the data file packs, in OUT: the scene and the files it includes (no other scene of
      the folder) under OUT/assets/scenes, and the font cut to the characters the game can show
      as OUT/font.ttf: printable ASCII, U+FFFD, and every other character written in the packed
      scenes or in the sources (the texts in code). Works on whatever font file it is given.
  web_page.py finish DIR --template FILE --sw FILE --manifest FILE --font FILE
      The page around the built index.js, index.wasm and index.data in DIR: the icons (drawn with
      the font), the manifest, index.html with each file's size (the loading bar's total) and
      content hash, sw.js with the list it precaches and its version, and beside each text or
      binary file its .gz and .br.

Only Python's standard library, Debian's python3-fonttools, python3-pil and brotli.
"""
import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

# What a static host sends compressed, and what the page precaches.
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest", ".json")
PAGE_FILES = ("index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest")
ICON_SIZES = (192, 512)
SOURCE_SUFFIXES = (".cpp", ".h", ".json")

# The icon's colours: the sky and the floor of the game's heap, and white.
SKY = (140, 191, 242)
FLOOR = (94, 145, 80)
WHITE = (255, 255, 255)


def fail(text):
    sys.exit("web_page.py: " + text)


def included(scene):
    """The scene file and every file it includes, transitively, as paths."""
    out, todo = [], [os.path.abspath(scene)]
    while todo:
        path = todo.pop()
        if path in out:
            continue
        out.append(path)
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except OSError as e:
            fail(f"cannot read the scene {path}: {e.strerror}")
        match = re.search(r'"include"\s*:\s*\[([^\]]*)\]', text)
        if match:
            for name in re.findall(r'"([^"]+)"', match.group(1)):
                todo.append(os.path.join(os.path.dirname(path), name))
    return out


def characters(paths, dirs):
    """Printable ASCII, U+FFFD and the other characters written in `paths` and under `dirs`."""
    found = {chr(c) for c in range(32, 127)} | {"\ufffd"}
    files = list(paths)
    for d in dirs:
        for root, _, names in os.walk(d):
            files += [os.path.join(root, n) for n in names if n.endswith(SOURCE_SUFFIXES)]
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        found.update(c for c in text if ord(c) > 127 and c.isprintable())
        # Characters written as escapes, in JSON and in C++ (a backslash, u and four hex digits).
        for code in re.findall(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})", text):
            c = chr(int(code[0] or code[1], 16))
            if ord(c) > 127 and c.isprintable():
                found.add(c)
    return sorted(found)


def stage(args):
    scenes = included(args.scene)
    root = os.path.dirname(os.path.abspath(args.scene))
    target = os.path.join(args.out, "assets", "scenes")
    shutil.rmtree(os.path.join(args.out, "assets"), ignore_errors=True)
    for path in scenes:
        rel = os.path.relpath(path, root)
        if rel.startswith(".."):
            fail(f"{path} is outside the scene's folder {root}")
        os.makedirs(os.path.dirname(os.path.join(target, rel)), exist_ok=True)
        shutil.copyfile(path, os.path.join(target, rel))
    chars = characters(scenes, args.sources)
    unicodes = ",".join(f"U+{ord(c):04X}" for c in chars)
    subprocess.run(
        [sys.executable, "-m", "fontTools.subset", args.font, "--unicodes=" + unicodes, "--output-file=" + os.path.join(args.out, "font.ttf"),
         "--layout-features=kern", "--no-hinting", "--desubroutinize", "--name-IDs=1,2", "--drop-tables+=FFTM"],
        check=True)


def draw_icon(font, size, maskable):
    from PIL import Image, ImageDraw, ImageFont

    image = Image.new("RGB", (size, size), SKY)
    g = ImageDraw.Draw(image)
    # A maskable icon keeps what matters within the middle 80% circle; the other one is cut by
    # nothing and may fill more of its square.
    tile = size * (0.56 if maskable else 0.8)
    lo, hi = (size - tile) / 2, (size + tile) / 2
    g.rounded_rectangle((lo, lo, hi, hi), radius=tile * 0.18, fill=FLOOR)
    text = ImageFont.truetype(font, int(tile * 0.55))
    g.text((size / 2, size / 2), "10", font=text, fill=WHITE, anchor="mm")
    return image


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def compress(path):
    with open(path, "rb") as f:
        data = f.read()
    with open(path + ".gz", "wb") as f:
        f.write(gzip.compress(data, compresslevel=9, mtime=0))
    subprocess.run(["brotli", "-f", "-q", "11", "-o", path + ".br", path], check=True)


def finish(args):
    d = args.dir
    icons = []
    for size in ICON_SIZES:
        for maskable in (False, True):
            name = f"icon-{size}{'-maskable' if maskable else ''}.png"
            draw_icon(args.font, size, maskable).save(os.path.join(d, name), optimize=True)
            icons.append({"src": name, "sizes": f"{size}x{size}", "type": "image/png",
                          "purpose": "maskable" if maskable else "any"})
    draw_icon(args.font, 180, False).save(os.path.join(d, "apple-touch-icon.png"), optimize=True)
    with open(args.manifest, encoding="utf-8") as f:
        manifest = json.load(f)
    manifest["icons"] = icons
    with open(os.path.join(d, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1)
        f.write("\n")

    loaded = ("index.js", "index.wasm", "index.data")
    sizes = {name: os.path.getsize(os.path.join(d, name)) for name in loaded}
    with open(args.template, encoding="utf-8") as f:
        html = f.read()
    html = html.replace("@PAGE_SIZES@", json.dumps(sizes))
    with open(os.path.join(d, "index.html"), "w", encoding="utf-8") as f:
        f.write(html)

    files = list(PAGE_FILES) + [i["src"] for i in icons] + ["apple-touch-icon.png"]
    hashes = {name: sha(os.path.join(d, name))[:16] for name in files}
    version = hashlib.sha256(json.dumps(hashes, sort_keys=True).encode()).hexdigest()[:16]
    with open(args.sw, encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("@VERSION@", version).replace("@PRECACHE@", json.dumps(hashes, indent=1))
    with open(os.path.join(d, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)

    for name in files + ["sw.js"]:
        if name.endswith(COMPRESSED):
            compress(os.path.join(d, name))


def main():
    parser = argparse.ArgumentParser()
    steps = parser.add_subparsers(dest="step", required=True)
    s = steps.add_parser("stage")
    s.add_argument("out")
    s.add_argument("--scene", required=True)
    s.add_argument("--font", required=True)
    s.add_argument("--sources", nargs="*", default=[])
    f = steps.add_parser("finish")
    f.add_argument("dir")
    for name in ("template", "sw", "manifest", "font"):
        f.add_argument("--" + name, required=True)
    args = parser.parse_args()
    stage(args) if args.step == "stage" else finish(args)


if __name__ == "__main__":
    main()
