#!/usr/bin/env python3
"""Writes the README's file map from the tree: one row per source file pair (header and
source of one stem), form, script and build file, described by its header's opening
comment. The map sits between the two marker lines in README.md.

    python3 tools/filemap.py          rewrite the map
    python3 tools/filemap.py --check  write nothing; fail when the map differs from the tree
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
README = os.path.join(ROOT, "README.md")
BEGIN = "<!-- file map: written by tools/filemap.py -->"
END = "<!-- end of file map -->"

# Files that carry no comment of their own to read the purpose from.
FIXED = {
    "CMakeLists.txt": "the build: options, dependencies, warnings, sanitizers, the folders below",
    ".ci/run": "what CI runs",
    ".clang-format": "the code's layout; `.ci/run` checks it",
    ".gitignore": "build folders kept out of git",
    ".git-blame-ignore-revs": "commits that only renamed or reformatted files, for `git blame`",
    "README.md": "this file",
    "tools/SchemaSql.h.in": "the catalogue schema built into the sample builder",
    "tools/schema.sql": "the catalogue schema: tables, columns, indexes",
    "tools/filemap.py": "writes this file map; `--check` in CI",
    "tests/lsan.supp": "leaks inside system libraries that the sanitizer run leaves out",
    "tests/support/ftpserver.py": "a local FTP server for the update and transfer tests",
}
FOLDERS_WHOLE = {
    "dist/": "files that ship beside the program: translations, skins, demo media",
    "tests/data/": "test fixtures",
    "tests/fuzz/corpus/": "the fuzz targets' seed inputs",
    "tests/platform/widgets/data/": "reference frames of the video test",
}


def tracked():
    out = subprocess.check_output(["git", "ls-files"], cwd=ROOT, text=True)
    files = set(out.split("\n")) - {""}
    # A new file is in the map before it is committed.
    out = subprocess.check_output(["git", "ls-files", "--others", "--exclude-standard"], cwd=ROOT, text=True)
    files |= set(out.split("\n")) - {""}
    return sorted(f for f in files if os.path.exists(os.path.join(ROOT, f)))


def opening_comment(path):
    # Sources comment with //, scripts (no extension) with #.
    marker = "#" if "." not in os.path.basename(path) else "//"
    lines = []
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        for raw in f:
            s = raw.strip()
            if not lines and (s == "" or s == "#pragma once" or s.startswith("#!") or s == "#"):
                continue
            if s.startswith(marker):
                lines.append(s[len(marker):].strip())
                continue
            break
    return " ".join(l for l in lines if l)


def first_sentence(text):
    # One row per file keeps the map readable; the header says the rest.
    for i, ch in enumerate(text):
        if ch == "." and (i + 1 == len(text) or text[i + 1] == " "):
            return text[: i + 1]
    return text


def describe(stem_files):
    for f in stem_files:
        if f.endswith(".h") and opening_comment(f):
            return opening_comment(f)
    for f in stem_files:
        c = opening_comment(f)
        if c:
            return c
    return ""


def rows(files):
    out = []
    missing = []
    whole_seen = set()
    stems = {}
    for f in files:
        whole = next((d for d in FOLDERS_WHOLE if f.startswith(d)), None)
        if whole:
            if whole not in whole_seen:
                whole_seen.add(whole)
                out.append((whole, FOLDERS_WHOLE[whole]))
            continue
        if f in FIXED:
            out.append((f, FIXED[f]))
            continue
        base, ext = os.path.splitext(f)
        if ext in (".h", ".cpp"):
            stems.setdefault(base, []).append(f)
            continue
        if f.endswith(".ui"):
            name = os.path.basename(base)
            owner = next((g for g in files if g.endswith("/" + name + ".h")), None)
            out.append((f, f"the form of `{owner}`" if owner else f"a form named {name}"))
            continue
        if os.path.basename(f) == "CMakeLists.txt":
            out.append((f, "builds this folder"))
            continue
        c = opening_comment(f)
        if f.endswith(".py"):
            with open(os.path.join(ROOT, f), encoding="utf-8") as fh:
                text = fh.read()
            doc = text.split('"""')
            c = doc[1].strip().split("\n\n")[0].replace("\n", " ") if len(doc) > 2 else ""
        if not c:
            missing.append(f)
        out.append((f, c))
    for base, group in stems.items():
        group.sort(key=lambda g: not g.endswith(".h"))
        name = base + (".h/.cpp" if len(group) == 2 else os.path.splitext(group[0])[1])
        c = describe(group)
        if not c:
            missing.append(name)
        out.append((name, c))
    out.sort(key=lambda r: r[0])
    return out, missing


def render(files):
    table, missing = rows(files)
    lines = [BEGIN, "", "| file | what it holds |", "|---|---|"]
    for name, what in table:
        what = first_sentence(what).replace("|", "\\|")
        lines.append(f"| `{name}` | {what} |")
    lines += ["", END]
    return "\n".join(lines), missing


def main():
    check = "--check" in sys.argv[1:]
    with open(README, encoding="utf-8") as f:
        readme = f.read()
    if BEGIN not in readme or END not in readme:
        sys.exit("filemap: README.md has no file map markers")
    head, rest = readme.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    block, missing = render(tracked())
    if missing:
        sys.exit("filemap: these files open with no comment saying what they hold:\n  " + "\n  ".join(missing))
    new = head + block + tail
    if check:
        if new != readme:
            sys.exit("filemap: README.md's file map differs from the tree; run python3 tools/filemap.py")
        return
    with open(README, "w", encoding="utf-8") as f:
        f.write(new)


if __name__ == "__main__":
    main()
