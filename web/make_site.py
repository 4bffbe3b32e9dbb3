#!/usr/bin/env python3
"""Writes the web page's site: the folder a static host serves, and nothing
else in it.

    make_site.py --out SITE --page web/page.html --program build-web/sprite-demo
        --icon sprite-demo-48.png --licence LICENSE --versions PREFIX/versions.txt

SITE then holds
  index.html        the page (web/page.html), told the sizes of the files below
  sprite-demo.js    the program's JavaScript, as emcc wrote it
  sprite-demo.wasm  its WebAssembly
  sprite-demo.data  its file system (the bitmaps and the caption face), gzip'ed;
                    the page inflates it
  favicon.png       the program's icon
  licences.txt      the licences of the program and of everything the page
                    carries, whole: the Debian copyright files of the packages
                    the wasm libraries were built from, of the face and of
                    Emscripten, and every common licence they refer to
"""
import argparse
import gzip
import json
import os
import re
import shutil
import subprocess
import sys

# What the page carries besides the program: (name, Debian source package the
# wasm build took it from, the binary package whose copyright file is read,
# what of it the page holds).
CARRIED = [
    ("SDL2", "libsdl2", "libsdl2-2.0-0", "the library the program's window and bitmaps go through, built for wasm"),
    ("FreeType", "freetype", "libfreetype6", "the font rasterizer that draws the captions, built for wasm"),
    ("HarfBuzz", "harfbuzz", "libharfbuzz0b", "the text shaper that places the captions' glyphs, built for wasm"),
    ("SDL2_ttf", "libsdl2-ttf", "libsdl2-ttf-2.0-0", "SDL's text library over FreeType and HarfBuzz, built for wasm"),
    ("AR PL UMing", "fonts-arphic-uming", "fonts-arphic-uming",
     "the caption face, AR PL UMing TW cut down to the four arrows (a derivative of the Font under the "
     "Arphic Public License below, with its name records kept)"),
    ("Emscripten", "emscripten", "emscripten",
     "the compiler's runtime in the page: its JavaScript, and the C and C++ libraries linked into the .wasm "
     "(musl, libc++, libc++abi, compiler-rt, emmalloc)"),
]
# FreeType's licence asks for this credit in the documentation of what uses it.
FREETYPE_CREDIT = ("Portions of this software are copyright (C) {year} The FreeType Project "
                   "(www.freetype.org).  All rights reserved.")
RULE = "=" * 78


def installed_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True, capture_output=True,
                          text=True).stdout


def built_versions(path):
    """The source versions the wasm libraries were built from (the prefix's
    versions.txt: 'package version' lines)."""
    versions = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) == 2:
                versions[words[0]] = words[1]
    return versions


def notice(program_licence, versions_file):
    built = built_versions(versions_file)
    sections, referred = [], []
    for name, source, binary, what in CARRIED:
        version = installed_version(binary)
        if source in built and built[source] != version.split("+b")[0]:
            print(f"make_site: warning: the page's {name} is built from {source} {built[source]}, its licence "
                  f"is read from {binary} {version}", file=sys.stderr)
        version = built.get(source, version)
        with open(f"/usr/share/doc/{binary}/copyright", encoding="utf-8") as f:
            text = f.read()
        head = f"{name} {version}: {what}.\nDebian's copyright file of {binary} {installed_version(binary)}:\n"
        if name == "FreeType":
            year = re.search(r"^Copyright: \d{4}-(\d{4}) ", text, re.M).group(1)
            head = FREETYPE_CREDIT.format(year=year) + "\n\n" + head
        sections.append(f"{RULE}\n{head}{RULE}\n\n{text.rstrip()}\n")
        for licence in re.findall(r"/usr/share/common-licenses/([A-Za-z0-9.+-]+[A-Za-z0-9])", text):
            if licence not in referred:
                referred.append(licence)
    with open(program_licence, encoding="utf-8") as f:
        own = f.read()
    parts = [
        "The licences of this page and of everything it carries, whole.\n\n"
        "The page runs the sprite demonstration, compiled to WebAssembly, with these:\n"
        + "".join(f"  - {name}: {what}\n" for name, _, _, what in CARRIED)
        + "\nFirst the program's licence, then each one's Debian copyright file (the copyright notices and "
          "licences of its files), then the texts of the common licences those files refer to, which "
          "Debian keeps in /usr/share/common-licenses.\n",
        f"{RULE}\nsprite-demo: the program\n{RULE}\n\n{own.rstrip()}\n",
        *sections,
    ]
    for licence in referred:
        with open(f"/usr/share/common-licenses/{licence}", encoding="utf-8") as f:
            parts.append(f"{RULE}\n/usr/share/common-licenses/{licence}\n{RULE}\n\n{f.read().rstrip()}\n")
    return "\n\n".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--program", required=True, help="the path of emcc's output without .js, .wasm, .data")
    parser.add_argument("--icon", required=True)
    parser.add_argument("--licence", required=True, help="the program's own licence")
    parser.add_argument("--versions", required=True, help="versions.txt of tools/web-deps.sh's prefix")
    args = parser.parse_args()

    files = {}
    with open(args.program + ".js", "rb") as f:
        files["sprite-demo.js"] = f.read()
    with open(args.program + ".wasm", "rb") as f:
        files["sprite-demo.wasm"] = f.read()
    with open(args.program + ".data", "rb") as f:
        files["sprite-demo.data"] = gzip.compress(f.read(), 9, mtime=0)
    with open(args.page, encoding="utf-8") as f:
        page = f.read()
    sizes = json.dumps({name: len(data) for name, data in files.items()})
    if page.count("{{{ FILES }}}") != 1:
        sys.exit(f"make_site: {args.page} must hold {{{{{{ FILES }}}}}} once")
    files["index.html"] = page.replace("{{{ FILES }}}", sizes).encode()
    with open(args.icon, "rb") as f:
        files["favicon.png"] = f.read()
    files["licences.txt"] = notice(args.licence, args.versions).encode()

    # Written beside, then put in place whole, so that the folder never holds
    # a half-written site or a file of an earlier one.
    staging = args.out + ".new"
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)
    for name, data in files.items():
        with open(os.path.join(staging, name), "wb") as f:
            f.write(data)
    shutil.rmtree(args.out, ignore_errors=True)
    os.rename(staging, args.out)


if __name__ == "__main__":
    main()
