#!/usr/bin/env python3
"""Tests of tools/check-layers.py: small trees of one file with one include,
each of which it must reject with a line naming the file, the include and
the rule, or accept; and this source tree, which it must accept."""

import importlib.util
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CHECK = SOURCE / "tools" / "check-layers.py"


def load_check():
    module_spec = importlib.util.spec_from_file_location("check_layers", CHECK)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module

# A file, the include it holds and words the refusal must contain.
REJECTED = [
    ("core includes raster", "platform/core/rect.h", '"platform/raster/bitmap.h"',
     ["runs against the layer order", "platform/core may include only platform/core"]),
    ("raster includes forms", "platform/raster/gdi.cpp", '"platform/forms/form.h"',
     ["runs against the layer order", "platform/raster may include only platform/raster, platform/core"]),
    ("picture includes its neighbour display", "platform/picture/picture.cpp", '"platform/display/display.h"',
     ["runs against the layer order", "platform/picture may include only"]),
    ("forms includes sprites", "platform/forms/form.cpp", '"sprites/pallet_trans.h"',
     ["runs against the layer order", "platform/forms may include only"]),
    ("sprites includes the form", "sprites/pallet_trans.cpp", '"app/frm_base.h"',
     ["runs against the layer order", "sprites may include only"]),
    ("SDL in forms", "platform/forms/runtime.cpp", "<SDL.h>",
     ["SDL is for platform/picture, platform/display, platform/text only"]),
    ("SDL_ttf in sprites", "sprites/pallet_trans.cpp", "<SDL_ttf.h>", ["SDL is for"]),
    ("SDL spelled with its folder", "platform/display/sdl_display.cpp", "<SDL2/SDL.h>",
     ["included as <SDL.h> and <SDL_ttf.h>, not <SDL2/...>"]),
    ("fontconfig in display", "platform/display/sdl_display.cpp", "<fontconfig/fontconfig.h>",
     ["fontconfig is for platform/text only"]),
    ("Xlib in forms", "platform/forms/runtime.cpp", "<X11/Xlib.h>", ["Xlib is for platform/display only"]),
    ("emscripten in the program", "app/web_main.cpp", "<emscripten.h>",
     ["emscripten is for platform/display only"]),
    ("a raster test includes forms", "tests/platform/raster/gdi_test.cpp", '"platform/forms/form.h"',
     ["tests/platform/raster may include only tests/platform/raster, platform/raster, platform/core, tests/support"]),
    ("a test includes another folder's tests", "tests/app/layout_test.cpp", '"tests/render/render_fixture.h"',
     ["runs against the layer order", "tests/app may include only"]),
    ("the test support includes forms", "tests/support/temp_folder.cpp", '"platform/forms/form.h"',
     ["tests/support may include only"]),
    ("the program includes an internal header", "sprites/pallet_trans.cpp", '"platform/raster/gdi_surface.h"',
     ["internal to platform/raster and platform/forms"]),
    ("the forms include the bitmaps' pixel memory", "platform/forms/picture_box.cpp",
     '"platform/raster/pixel_memory.h"', ["internal to platform/raster"]),
    ("an include of no layer's folder", "app/main.cpp", '"bench/headless_program.h"', ["names no folder of a layer"]),
]

ACCEPTED = [
    ("forms includes two layers down", "platform/forms/form.cpp", '"platform/core/rect.h"'),
    ("forms includes the device layer", "platform/forms/picture_box.cpp", '"platform/raster/gdi.h"'),
    ("forms includes the internal surface header", "platform/forms/picture_box.cpp",
     '"platform/raster/gdi_surface.h"'),
    ("a raster test includes the internal surface header", "tests/platform/raster/gdi_test.cpp",
     '"platform/raster/gdi_surface.h"'),
    ("the form's drawing procedures include the form", "render/world_view.cpp", '"app/frm_base.h"'),
    ("the form includes sprites", "app/frm_base.cpp", '"sprites/pallet_trans.h"'),
    ("SDL in display", "platform/display/sdl_display.cpp", "<SDL.h>"),
    ("Xlib in display", "platform/display/screen_density.cpp", "<X11/Xresource.h>"),
    ("SDL_ttf in text", "platform/text/caption_font.cpp", "<SDL_ttf.h>"),
    ("emscripten's page interface in display", "platform/display/canvas_display.cpp", "<emscripten/html5.h>"),
    ("a picture test includes SDL", "tests/platform/picture/picture_file_test.cpp", "<SDL.h>"),
    ("a text test includes fontconfig", "tests/platform/text/caption_font_test.cpp", "<fontconfig/fontconfig.h>"),
    ("a test includes its own folder", "tests/render/world_view_test.cpp", '"tests/render/render_fixture.h"'),
    ("a test includes the test support", "tests/platform/forms/controls_test.cpp", '"tests/support/temp_folder.h"'),
    ("a render test includes the form", "tests/render/world_view_test.cpp", '"app/frm_base.h"'),
    ("the program's own tests include any layer", "tests/e2e/program_test.cpp", '"platform/picture/picture_file.h"'),
    ("a system header anywhere", "platform/core/rect.h", "<algorithm>"),
]


def run_check(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


def tree_with(path, include):
    """A temporary tree holding `path`, whose third line includes `include`."""
    folder = tempfile.TemporaryDirectory()
    file = pathlib.Path(folder.name) / path
    file.parent.mkdir(parents=True)
    file.write_text(f"#pragma once\n\n#include {include}\n")
    return folder


class CheckLayersTest(unittest.TestCase):
    def test_rejects_each_include_against_the_rules(self):
        for name, path, include, words in REJECTED:
            with self.subTest(name), tree_with(path, include) as root:
                result = run_check(root)
                self.assertEqual(result.returncode, 1, f"accepted; it said: {result.stderr!r}")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, f"expected one line, got: {result.stderr!r}")
                self.assertIn(f"{path}:3: #include {include}", lines[0])
                for word in words:
                    self.assertIn(word, lines[0])

    def test_accepts_each_include_the_rules_allow(self):
        for name, path, include in ACCEPTED:
            with self.subTest(name), tree_with(path, include) as root:
                result = run_check(root)
                self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_rejects_a_file_whose_folder_is_in_no_layer(self):
        with tree_with("platform/widgets/slider.h", "<string>") as root:
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            self.assertIn("platform/widgets/slider.h: lies in no layer", result.stderr)

    def test_names_every_fault_of_a_tree_on_a_line_of_its_own(self):
        with tree_with("platform/core/rect.h", '"platform/forms/form.h"') as root:
            (pathlib.Path(root) / "sprites").mkdir()
            (pathlib.Path(root) / "sprites" / "a.cpp").write_text('#include "app/frm_base.h"\n#include <SDL.h>\n')
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(len(result.stderr.splitlines()), 3, result.stderr)
            self.assertIn("sprites/a.cpp:1:", result.stderr)
            self.assertIn("sprites/a.cpp:2:", result.stderr)

    def test_a_commented_include_is_not_an_include(self):
        with tree_with("platform/core/rect.h", "<cstdint>") as root:
            (pathlib.Path(root) / "platform/core/rect.h").write_text('// #include "platform/forms/form.h"\n')
            self.assertEqual(run_check(root).returncode, 0)

    def test_accepts_this_source_tree(self):
        result = run_check(SOURCE)
        self.assertEqual((result.returncode, result.stderr), (0, ""))


def readme_tree(text):
    """README's tree of the code, in its order: each entry's folder and the
    words that say what it stands on ("on X, Y and Z", or "in X's layer")."""
    block = text.split("## How the code is laid out", 1)[1].split("```", 2)[1]
    entries, parent = [], ""
    for line in block.splitlines():
        match = re.match(r"^([├└]── )?([\w.-]+)/\s+(.*)$", line)
        if not match:
            continue
        nested, name, words = match.groups()
        if nested:
            folder = f"{parent}/{name}"
        else:
            folder = parent = name
        entries.append((folder, words))
    return entries


def stands_on_words(words, layers, folder_layer):
    """The layers that README's words name: ("same", layer) for "in X's
    layer", ("on", layers) for "; on ...", ("on", []) for neither."""
    def layer_named(name):
        return name if name in layers else folder_layer[name]
    same = re.search(r"in (\S+)'s layer$", words)
    if same:
        return "same", layer_named(same.group(1))
    on = re.search(r"; on ([^;]+)$", words)
    if not on:
        return "on", []
    return "on", sorted(layer_named(n) for n in re.split(r", | and ", on.group(1)))


class ReadmeTreeTest(unittest.TestCase):
    """README's tree of the code says what layers.txt says."""

    def setUp(self):
        check = load_check()
        self.layers = check.read_layers(check.TABLE)
        self.folder_layer = {f: name for name, layer in self.layers.items() for f in layer["folders"]}
        readme = (SOURCE / "README.md").read_text(encoding="utf-8")
        self.tree = [(f, w) for f, w in readme_tree(readme) if f in self.folder_layer]

    def test_names_every_folder_of_the_code_layers(self):
        code = [f for f, layer in self.folder_layer.items() if not layer.startswith("tests/")]
        self.assertCountEqual([f for f, _ in self.tree], code)

    def test_says_what_each_folder_stands_on(self):
        for folder, words in self.tree:
            with self.subTest(folder):
                layer = self.folder_layer[folder]
                how, named = stands_on_words(words, self.layers, self.folder_layer)
                if how == "same":
                    self.assertEqual(named, layer, f"README: {words!r}")
                else:
                    self.assertEqual(named, sorted(self.layers[layer]["below"]), f"README: {words!r}")

    def test_lists_the_top_layer_first(self):
        # No folder stands, however far down, on one listed after it.
        check = load_check()
        for i, (upper, _) in enumerate(self.tree):
            for lower, _ in self.tree[i + 1:]:
                with self.subTest(f"{upper} before {lower}"):
                    self.assertNotIn(self.folder_layer[upper], check.below(self.folder_layer[lower])[1:])


class ReadLayersTest(unittest.TestCase):
    """The table's own faults are named with their line."""

    def read(self, text):
        with tempfile.TemporaryDirectory() as folder:
            table = pathlib.Path(folder) / "layers.txt"
            table.write_text(text)
            return load_check().read_layers(table)

    def test_reads_a_table_bottom_first(self):
        layers = self.read("# a comment\ncore  lib_core  a/core  -\n\ntop  -  a/top,a/more  core\n")
        self.assertEqual(layers, {"core": {"library": "lib_core", "folders": ["a/core"], "below": []},
                                  "top": {"library": None, "folders": ["a/top", "a/more"], "below": ["core"]}})

    def test_refuses_a_layer_that_stands_on_one_listed_after_it(self):
        with self.assertRaises(SystemExit) as refused:
            self.read("top  -  a/top  core\ncore  lib  a/core  -\n")
        self.assertIn("layers.txt:1: top stands on core", str(refused.exception))

    def test_refuses_a_line_without_four_fields(self):
        with self.assertRaises(SystemExit) as refused:
            self.read("core  lib  a/core\n")
        self.assertIn("layers.txt:1: expected", str(refused.exception))


if __name__ == "__main__":
    unittest.main(verbosity=2)
