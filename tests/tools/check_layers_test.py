#!/usr/bin/env python3
"""Tests of tools/check-layers.py: small trees of one file with one include,
each of which it must reject with a line naming the file, the include and
the rule, or accept; and this source tree, which it must accept."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CHECK = SOURCE / "tools" / "check-layers.py"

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
