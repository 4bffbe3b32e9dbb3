#!/usr/bin/env python3
"""Tests of tools/apt-sources.py, which tools/web-deps.sh runs: the deb-src
entries it takes from small source lists of each kind, and the versions it
reads from apt-get's --print-uris output."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "tools" / "apt-sources.py"

# One-line entries and whether each becomes a deb-src line (which is the
# same line with deb-src for deb).
LIST_LINES = [
    ("deb http://deb.debian.org/debian bookworm main", True),
    ("deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://deb.debian.org/debian-security bookworm-security main",
     True),
    ("deb http://snapshot.debian.org/archive/debian/20250520T000000Z/ bookworm-updates main contrib", True),
    ("deb http://deb.debian.org/debian bullseye main", False),                    # another release
    ("deb http://deb.debian.org/debian bookwormish main", False),                 # a suite that only starts alike
    ("deb https://packages.cloud.google.com/apt cloud-sdk-bookworm main", False),  # no Debian archive
    ("deb http://deb.debian.org/debian-ports bookworm main", False),
    ("deb-src http://deb.debian.org/debian bookworm main", False),                # already a source entry
    ("# deb http://deb.debian.org/debian bookworm main", False),                  # commented out
]

DEB822 = """\
Types: deb deb-src
# a comment inside the stanza is left out
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Enabled: no

Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main

Types: deb
URIs: https://deb.nodesource.com/node_20.x
Suites: nodistro
Components: main

types: deb
uris: http://ftp.de.debian.org/debian/ http://snapshot.debian.org/archive/debian/20250520T000000Z
suites: trixie bookworm-backports
components: main
"""

# What the file above gives: the first and the last stanza, as source entries.
DEB822_WANT = """\
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
uris: http://ftp.de.debian.org/debian/ http://snapshot.debian.org/archive/debian/20250520T000000Z
suites: trixie bookworm-backports
components: main

"""

PRINT_URIS = """\
'http://deb.debian.org/debian/pool/main/libs/libsdl2/libsdl2_2.26.5%2bdfsg-1.dsc' libsdl2_2.26.5+dfsg-1.dsc 2972 SHA256:ab
'http://deb.debian.org/debian/pool/main/libs/libsdl2/libsdl2_2.26.5%2bdfsg.orig.tar.xz' libsdl2_2.26.5+dfsg.orig.tar.xz 1 SHA256:cd
'http://deb.debian.org/debian/pool/main/libs/libsdl2-ttf/libsdl2-ttf_2.20.1%2bdfsg-2.dsc' libsdl2-ttf_2.20.1+dfsg-2.dsc 2 SHA256:ef
'http://deb.debian.org/debian/pool/main/f/freetype/freetype_2.12.1%2bdfsg-5%2bdeb12u4.dsc' freetype_2.12.1+dfsg-5+deb12u4.dsc 3 SHA256:01
"""


def run(*args, stdin=""):
    return subprocess.run([sys.executable, str(SCRIPT), *args], input=stdin, capture_output=True, text=True)


class DebSrcTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        self.addCleanup(self.folder.cleanup)

    def deb_src(self, files):
        for name, text in files.items():
            (self.root / name).write_text(text)
        out_list, out_sources = self.root / "out.list", self.root / "out.sources"
        result = run("deb-src", "bookworm", str(out_list), str(out_sources),
                     *(str(self.root / n) for n in files), str(self.root / "missing.list"))
        return result, out_list.read_text(), out_sources.read_text()

    def test_one_line_entries_of_a_debian_archive_and_our_release(self):
        result, listed, _ = self.deb_src({"a.list": "".join(line + "\n" for line, _ in LIST_LINES)})
        self.assertEqual(result.returncode, 0, result.stderr)
        want = [line.replace("deb", "deb-src", 1) for line, kept in LIST_LINES if kept]
        self.assertEqual(listed.splitlines(), want)

    def test_deb822_stanzas_of_a_debian_archive_and_our_release(self):
        result, _, sources = self.deb_src({"debian.sources": DEB822})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sources, DEB822_WANT)

    def test_nothing_of_ours_is_a_failure(self):
        result, listed, sources = self.deb_src({"other.list": LIST_LINES[3][0] + "\n"})
        self.assertEqual(result.returncode, 1)
        self.assertEqual((listed, sources), ("", ""))


class VersionsTest(unittest.TestCase):
    def test_each_package_from_its_dsc_file(self):
        result = run("versions", "libsdl2", "freetype", "libsdl2-ttf", stdin=PRINT_URIS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "libsdl2 2.26.5+dfsg-1\nfreetype 2.12.1+dfsg-5+deb12u4\n"
                                        "libsdl2-ttf 2.20.1+dfsg-2\n")

    def test_a_package_without_a_dsc_is_named(self):
        result = run("versions", "libsdl2", "harfbuzz", stdin=PRINT_URIS)
        self.assertEqual(result.returncode, 1)
        self.assertIn("'harfbuzz'", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
