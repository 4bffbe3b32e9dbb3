#!/usr/bin/env python3
"""Reads apt's source lists for tools/web-deps.sh:

    tools/apt-sources.py deb-src CODENAME LIST_OUT DEB822_OUT FILE...
        deb-src entries for every enabled deb entry of a Debian archive in
        FILEs (one-line .list files and deb822 .sources files, told apart by
        their names) whose suite is CODENAME or CODENAME-*: .list lines go to
        LIST_OUT, .sources stanzas to DEB822_OUT, each as it stands with deb
        made deb-src. Files that do not exist are left out. Exit status 1
        when neither output holds an entry.
    tools/apt-sources.py versions PACKAGE... < URIS
        from the output of `apt-get source --print-uris`, a line "PACKAGE
        VERSION" for each package, from its .dsc file's name. Exit status 1,
        naming it, for a package that has none.

A Debian archive is a URI ending in /debian or /debian-security, possibly
followed by a snapshot timestamp.
"""

import pathlib
import re
import sys

ARCHIVE = re.compile(r"/debian(-security)?(/[0-9]+T[0-9]+Z)?/?$")


def ours(suite, codename):
    return suite == codename or suite.startswith(codename + "-")


def list_entries(text, codename):
    """The deb-src lines of a one-line list: `deb [options] URI SUITE ...`."""
    out = []
    for line in text.splitlines():
        fields = line.split()
        if not fields or fields[0] != "deb":
            continue
        i = 1
        if fields[i].startswith("["):
            while not fields[i].endswith("]") and i < len(fields) - 1:
                i += 1
            i += 1
        if i + 1 >= len(fields):
            continue
        uri, suite = fields[i], fields[i + 1]
        if ARCHIVE.search(uri) and ours(suite, codename):
            out.append(re.sub(r"^(\s*)deb", r"\1deb-src", line, count=1))
    return out


def stanzas(text):
    """The stanzas of a deb822 file, each as its lines, comments left out."""
    current = []
    for line in text.splitlines():
        if line.lstrip().startswith("#"):
            continue
        if not line.strip():
            if current:
                yield current
            current = []
        else:
            current.append(line)
    if current:
        yield current


def field(stanza, name):
    """The value of a stanza's field (names are case-insensitive), or ""."""
    for line in stanza:
        key, colon, value = line.partition(":")
        if colon and not line[:1].isspace() and key.strip().lower() == name:
            return value.strip()
    return ""


def deb822_entries(text, codename):
    """The stanzas of a deb822 file that are enabled deb entries of a Debian
    archive with a suite of ours, as text with Types: deb-src."""
    out = []
    for stanza in stanzas(text):
        if "deb" not in field(stanza, "types").split() or field(stanza, "enabled").lower() == "no":
            continue
        if not any(ARCHIVE.search(u) for u in field(stanza, "uris").split()):
            continue
        if not any(ours(s, codename) for s in field(stanza, "suites").split()):
            continue
        lines = ["Types: deb-src" if line.lower().startswith("types:") else line for line in stanza]
        out.append("\n".join(lines) + "\n")
    return out


def deb_src(codename, list_out, deb822_out, files):
    lines, blocks = [], []
    for name in files:
        path = pathlib.Path(name)
        if not path.is_file():
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        if path.suffix == ".sources":
            blocks += deb822_entries(text, codename)
        else:
            lines += list_entries(text, codename)
    pathlib.Path(list_out).write_text("".join(line + "\n" for line in lines))
    pathlib.Path(deb822_out).write_text("".join(block + "\n" for block in blocks))
    return 0 if lines or blocks else 1


def versions(packages, uris):
    """Each package's version, from the .dsc names `PACKAGE_VERSION.dsc` in
    the second field of --print-uris lines; None for one without."""
    found = {}
    for line in uris.splitlines():
        fields = line.split()
        if len(fields) < 2 or not fields[1].endswith(".dsc"):
            continue
        name, _, version = fields[1][: -len(".dsc")].partition("_")
        if name in packages and version:
            found.setdefault(name, version)
    return {p: found.get(p) for p in packages}


def main(argv):
    if len(argv) >= 5 and argv[1] == "deb-src":
        return deb_src(argv[2], argv[3], argv[4], argv[5:])
    if len(argv) >= 3 and argv[1] == "versions":
        status = 0
        for package, version in versions(argv[2:], sys.stdin.read()).items():
            if version is None:
                print(f"apt-sources: no source package '{package}' in the index", file=sys.stderr)
                status = 1
            else:
                print(f"{package} {version}")
        return status
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
