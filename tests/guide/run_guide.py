#!/usr/bin/env python3
"""Runs every example of the guide on the real binary and compares outputs.

usage: run_guide.py BREM GUIDE

The guide's examples are fenced blocks:

  ```brem NAME      a program; its text is written to the file NAME
  ```console        a session: lines "$ COMMAND" and, after each, the
                    output it shows (standard output and error together)

All files and commands share one fresh work folder, in the order of the
guide. Each command runs under bash there, with `brem` on the PATH, and
its output must equal the lines shown after it; colour switches are taken
out, since the guide shows the text a terminal shows. A command that
touches the debug log /tmp/both.bug is passed over when that file cannot
be written here (it may belong to another user), and is tried again a few
times when its output differs, since other processes on the machine may
append to that shared file at the same moment. Every program must be used by a
later command, and a program named like a file of examples/ must be that
file, byte for byte.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

FENCE = re.compile(r"^```(.*)$")
COLOUR = re.compile(rb"\x1b\[[0-9;]*m")
DEBUG_LOG = "/tmp/both.bug"


def blocks(lines):
    """Yields (line number, info string, body lines) of each fenced block."""
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start, info, body = i + 1, m.group(1).strip(), []
        i += 1
        while i < len(lines) and lines[i] != "```":
            body.append(lines[i])
            i += 1
        if i == len(lines):
            raise SystemExit(f"line {start}: a fenced block is not closed")
        yield start, info, body
        i += 1


def sessions(body):
    """Splits a console block into (command, expected output lines)."""
    steps = []
    for line in body:
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
        else:
            raise ValueError("output before the first command")
    return steps


def run(command, work, env):
    """The output of one command, colour switches taken out."""
    try:
        proc = subprocess.run(["bash", "-c", command], cwd=work, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=60)
        out = proc.stdout
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"") + b"\n<timed out>"
    return COLOUR.sub(b"", out).decode("utf-8", "replace").rstrip("\n")


def debug_log_usable():
    try:
        st = os.lstat(DEBUG_LOG)
    except FileNotFoundError:
        return os.access("/tmp", os.W_OK)
    return st.st_uid == os.geteuid() and os.access(DEBUG_LOG, os.W_OK)


def main():
    brem, guide = os.path.abspath(sys.argv[1]), sys.argv[2]
    examples = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(guide))), "examples")
    with open(guide, encoding="utf-8") as f:
        lines = f.read().split("\n")
    work = tempfile.mkdtemp(prefix="brem-guide-")
    bindir = os.path.join(work, ".bin")
    os.mkdir(bindir)
    os.symlink(brem, os.path.join(bindir, "brem"))
    env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C")
    failures, ran, programs, used = [], 0, {}, set()
    try:
        for start, info, body in blocks(lines):
            words = info.split()
            if words[:1] == ["brem"]:
                if len(words) != 2:
                    failures.append(f"line {start}: a brem block needs a file name: ```brem NAME")
                    continue
                text = "\n".join(body) + "\n"
                with open(os.path.join(work, words[1]), "w", encoding="utf-8") as f:
                    f.write(text)
                example = os.path.join(examples, words[1])
                if os.path.exists(example):
                    with open(example, encoding="utf-8") as f:
                        if f.read() != text:
                            failures.append(f"line {start}: {words[1]} differs from examples/{words[1]}")
                programs[words[1]] = start
            elif words[:1] == ["console"]:
                try:
                    steps = sessions(body)
                except ValueError as e:
                    failures.append(f"line {start}: {e}")
                    continue
                for k, (command, want) in enumerate(steps):
                    for name in programs:
                        if re.search(r"(^|[\s/])" + re.escape(name) + r"($|[\s;|<>)])", command):
                            used.add(name)
                    if DEBUG_LOG in command and not debug_log_usable():
                        print(f"line {start}: passed over (the debug log cannot be written): {command}")
                        continue
                    expected = "\n".join(want).rstrip("\n")
                    for attempt in range(10 if DEBUG_LOG in command else 1):
                        got = run(command, work, env)
                        if got == expected:
                            break
                        time.sleep(0.2)
                    ran += 1
                    if got != expected:
                        failures.append(f"line {start}, command {k + 1}: $ {command}\n"
                                        f"--- shown in the guide\n{expected}\n--- got\n{got}\n")
        for name, start in programs.items():
            if name not in used:
                failures.append(f"line {start}: the program {name} is never run")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("\n".join(failures))
        print(f"FAIL: {len(failures)} of the guide's examples differ ({ran} commands run)")
        return 1
    print(f"ok: {ran} commands of {len(programs)} programs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
