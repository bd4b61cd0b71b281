#!/usr/bin/env python3
"""Checks that the names a design document gives still exist in the tree.

usage: check_design.py ROOT DOC

Every code span (text in backticks, outside fenced blocks) of DOC that is a
path must exist under ROOT:
  - a span with a slash and only path characters, such as `runtime/node.h`,
    `bindings/` or `primitives/*.h` (a glob must match something);
  - a bare file name with a source or document extension, such as
    `README.md`, found anywhere in the tree.
Every span written `name()` or `Scope::name()` is a function: `name(` must
appear, outside // comments, in a source file under the folder of one of
the paths given in the same paragraph, list item or table row, or, when
that block gives no path, anywhere in the sources.

Prints one line per name that is missing and exits 1 when there is one.
"""
import glob
import os
import re
import sys

SPAN = re.compile(r"`([^`\n]+)`")
PATH_WITH_SLASH = re.compile(r"^\.?[A-Za-z0-9_.*\-]+(/[A-Za-z0-9_.*\-]*)+$")
BARE_FILE = re.compile(r"^[A-Za-z0-9][A-Za-z0-9_\-]*\.(cpp|h|py|md|sh|brem|txt)$")
FUNCTION = re.compile(r"^(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\(\)$")
BLOCK_START = re.compile(r"^\s*([-*] |\d+\. |\|)")
SOURCE_DIRS = ["runtime", "kinds", "primitives", "bindings", "language", "tools", "tests", "bench"]
SOURCE_EXTENSIONS = (".cpp", ".h", ".py")
SKIPPED_DIRS = {".git", "__pycache__"}


def doc_blocks(lines):
    """Yields (first line number, text) of each paragraph, list item and
    table row outside fenced blocks."""
    block, start, fenced = [], 0, False
    for number, line in enumerate(lines, 1):
        if line.startswith("```"):
            fenced = not fenced
            if block:
                yield start, "\n".join(block)
            block = []
            continue
        if fenced:
            continue
        if not line.strip() or BLOCK_START.match(line) or line.startswith("#"):
            if block:
                yield start, "\n".join(block)
            block = []
            if not line.strip():
                continue
        if not block:
            start = number
        block.append(line)
    if block:
        yield start, "\n".join(block)


def tree_files(root):
    """Relative paths of every file under root, build folders left out."""
    found = []
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS
                   and not (rel == "." and d.startswith("build"))]
        for f in files:
            found.append(os.path.normpath(os.path.join(rel, f)))
    return found


def path_exists(root, path, files):
    if BARE_FILE.match(path):
        return any(os.path.basename(f) == path for f in files)
    full = os.path.join(root, path)
    if "*" in path:
        return bool(glob.glob(full))
    if path.endswith("/"):
        return os.path.isdir(full)
    return os.path.exists(full)


def folder_of(path):
    """The folder a path gives, relative to the root ('' for none)."""
    if path.endswith("/"):
        return path.rstrip("/")
    if BARE_FILE.match(path):
        return ""
    return os.path.dirname(path)


class Sources:
    """The source files of the tree, their // comments taken out."""

    def __init__(self, root, files):
        self.texts = {}
        for f in files:
            top = f.split(os.sep)[0]
            if top in SOURCE_DIRS and f.endswith(SOURCE_EXTENSIONS):
                with open(os.path.join(root, f), encoding="utf-8", errors="replace") as h:
                    lines = h.read().split("\n")
                comment = "#" if f.endswith(".py") else "//"
                self.texts[f] = "\n".join(l.split(comment, 1)[0] for l in lines)

    def has_function(self, name, folders):
        called = re.compile(r"\b" + re.escape(name) + r"\s*\(")
        for f, text in self.texts.items():
            if folders and not any(f == d or f.startswith(d + os.sep) for d in folders):
                continue
            if called.search(text):
                return True
        return False


def check(root, doc):
    """The problems of doc, one line each."""
    with open(doc, encoding="utf-8") as h:
        lines = h.read().split("\n")
    files = tree_files(root)
    sources = Sources(root, files)
    problems = []
    paths_seen = functions_seen = 0
    for start, text in doc_blocks(lines):
        spans = SPAN.findall(text)
        paths = [s for s in spans if PATH_WITH_SLASH.match(s) or BARE_FILE.match(s)]
        for p in paths:
            paths_seen += 1
            if not path_exists(root, p, files):
                problems.append(f"{doc}:{start}: path `{p}` is not in the tree")
        folders = sorted({folder_of(p) for p in paths} - {""})
        for s in spans:
            m = FUNCTION.match(s)
            if not m:
                continue
            functions_seen += 1
            if sources.has_function(m.group(1), folders):
                continue
            where = ", ".join(d + "/" for d in folders) if folders else "the sources"
            problems.append(f"{doc}:{start}: function `{s}` is not in {where}")
    if paths_seen == 0 or functions_seen == 0:
        problems.append(f"{doc}: names no path or no function: nothing was checked")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split("\n")[2], file=sys.stderr)
        return 2
    problems = check(argv[1], argv[2])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
