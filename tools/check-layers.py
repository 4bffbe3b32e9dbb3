#!/usr/bin/env python3
"""Checks that every #include runs down the layers of the code:
    tools/check-layers.py [ROOT]      (ROOT: the source tree; this checkout unless told)

Each folder of app/, render/, sprites/ and platform/ belongs to one layer of
the table in layers.txt and may include headers of its own layer and of the
layers it stands on, and nothing above. The tests of a folder
(tests/<folder>/) may include what the folder may, their own folder and
tests/support. SDL, fontconfig, Xlib and emscripten's page interface may be
included only where the runtime talks to them, SDL spelled one way, and an
internal header only by the layers it is for. Every include that breaks a
rule is named on a line of its own, with the rule; the exit status is then 1.
"""

import pathlib
import re
import sys

# The layer table of this checkout (layers.txt at its top), whatever tree is
# checked.
TABLE = pathlib.Path(__file__).resolve().parent.parent / "layers.txt"


def read_layers(table):
    """The layers of `table`, bottom first: each name with its library (None
    for "-"), its folders and the layers it stands on."""
    layers = {}
    for number, line in enumerate(table.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        fields = line.split()
        if len(fields) != 4:
            raise SystemExit(f"{table}:{number}: expected a layer, its library, folders and the layers it stands on")
        name, library, folders, stands_on = fields
        below = [] if stands_on == "-" else stands_on.split(",")
        unknown = [b for b in below if b not in layers]
        if unknown:
            raise SystemExit(f"{table}:{number}: {name} stands on {', '.join(unknown)}, "
                             "which is no layer listed before it")
        layers[name] = {"library": None if library == "-" else library, "folders": folders.split(","), "below": below}
    return layers


# Each layer as its folders and the layers right below it. A layer may
# include everything below it, however far down.
LAYERS = {name: (layer["folders"], layer["below"]) for name, layer in read_layers(TABLE).items()}

# Libraries that only some layers talk to; their tests may include them too.
CONFINED = [
    ("SDL", re.compile(r"<SDL[^/]*\.h>"), ["picture", "display", "text"]),
    ("fontconfig", re.compile(r"<fontconfig/"), ["text"]),
    ("Xlib", re.compile(r"<X11/"), ["display"]),
    ("emscripten", re.compile(r"<emscripten[/.]"), ["display"]),
]
# SDL's headers are named from its own include folder, as pkg-config gives it.
MISSPELLED = [(re.compile(r"<SDL2/"), "SDL's headers are included as <SDL.h> and <SDL_ttf.h>, not <SDL2/...>")]

# Headers that are internal to a layer and the one above that uses them, not
# for the program.
INTERNAL = {
    "platform/raster/gdi_surface.h": ["platform/raster", "platform/forms"],
    "platform/raster/pixel_memory.h": ["platform/raster"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"][^>"]+[>"])')
SOURCES = ("*.h", "*.cpp")
COVERED = ["app", "render", "sprites", "platform", "tests"]


def folder_layer():
    """Every folder and the layer it is in."""
    return {folder: layer for layer, (folders, _) in LAYERS.items() for folder in folders}


def below(layer):
    """The layers `layer` may include: itself and all it stands on, in order."""
    order, todo = [], [layer]
    while todo:
        current = todo.pop(0)
        if current not in order:
            order.append(current)
            todo += LAYERS[current][1]
    return order


def home(path, folders):
    """The longest known folder that holds `path`, or None."""
    holders = [f for f in folders if path.startswith(f + "/")]
    return max(holders, key=len) if holders else None


def folder_of(path, folders):
    """The folder whose rules `path` follows, and the folder of a layer those
    are: tests/<folder> follows <folder>'s. None for a path in no layer."""
    own = home(path, folders)
    if own is not None:
        return own, own
    if path.startswith("tests/"):
        tested = home(path[len("tests/"):], folders)
        if tested is not None:
            return "tests/" + tested, tested
    return None


def rules_for(path, folders):
    """What a file may include: its folder, the folders it may include from,
    the layers those are, and the folder of a layer whose rules it follows.
    None for a file in no layer."""
    found = folder_of(path, folders)
    if found is None:
        return None
    own, subject = found
    layers = below(folders[subject])
    allowed = [f for l in layers for f in LAYERS[l][0]]
    if own != subject:
        allowed = [own] + allowed + ["tests/support"]
    return own, allowed, layers, subject


def check_include(path, line_number, include, rules, folders):
    """The fault of one include, or None."""
    own, allowed, layers, subject = rules
    where = f"{path}:{line_number}: #include {include}"
    for pattern, why in MISSPELLED:
        if pattern.search(include):
            return f"{where}: {why}"
    for name, pattern, users in CONFINED:
        if pattern.search(include) and layers[0] not in users:
            places = ", ".join(f for u in users for f in LAYERS[u][0])
            return f"{where}: {name} is for {places} only"
    if not include.startswith('"'):
        return None
    target = include.strip('"')
    found = folder_of(target, folders)
    if found is None:
        return f"{where}: names no folder of a layer"
    target_folder = found[0]
    if target in INTERNAL and subject not in INTERNAL[target]:
        return f"{where}: it is internal to {' and '.join(INTERNAL[target])}"
    if target_folder not in allowed:
        return f"{where} runs against the layer order: {own} may include only {', '.join(allowed)}"
    return None


def check(root):
    folders = folder_layer()
    faults = []
    for top in COVERED:
        for pattern in SOURCES:
            for file in sorted((root / top).rglob(pattern)):
                path = file.relative_to(root).as_posix()
                rules = rules_for(path, folders)
                if rules is None:
                    faults.append(f"{path}: lies in no layer; give its folder one in tools/check-layers.py")
                    continue
                for number, text in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
                    match = INCLUDE.match(text)
                    if match:
                        fault = check_include(path, number, match.group(1), rules, folders)
                        if fault:
                            faults.append(fault)
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(f"check-layers: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
