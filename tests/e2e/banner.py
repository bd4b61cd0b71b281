#!/usr/bin/env python3
"""Writes the expected error stream of a reported error, for new e2e cases.

    banner.py KIND SAY [--vip V] [--tip T] [--way W] > stderr

Fields use Python escapes (\\n, \\x1b, ...). The output is "\\x1b[m" followed
by the banner: three frame lines with the kind, then way, vip, tip and say
lines for the fields that are not empty, each rendered for the console.
"""
import argparse
import sys

CONTROL = "]JABCDEFGHI,KLMNOPQRSTUVWXYZ(){}[_"
HIGH = "~!@#$%^&*<>-|+/=\\.`'\":;?0123456789"
PLAIN, GREEN, RED = "\x1b[m", "\x1b[32m", "\x1b[31m"


def render(data: bytes) -> bytes:
    out, state = [], PLAIN
    for b in data:
        if b <= 0x1F or b == 0xFF:
            cls, ch = GREEN, CONTROL[(b + 1) % 256]
        elif b == 0x20:
            cls, ch = GREEN, " "
        elif b <= 0x7E:
            cls, ch = PLAIN, chr(b)
        elif b <= 0xA0:
            cls, ch = GREEN, HIGH[b - 0x7F]
        else:
            cls, ch = RED, chr(b - 0x80)
        if cls != state:
            out.append(cls)
            state = cls
        out.append(ch)
    if state != PLAIN:
        out.append(PLAIN)
    return "".join(out).encode("latin-1")


def banner(kind: bytes, say: bytes, vip=b"", tip=b"", way=b"") -> bytes:
    out = b"\x1b[m"
    out += b"                        /\\\n"
    out += b"\\/\\oh [" + kind + b"]     /\\   /  \\\n"
    out += b"/\\uck_________/\\_/  \\_/    \\_\n"
    for label, field in ((b"way", way), (b"vip", vip), (b"tip", tip), (b"say", say)):
        if field:
            out += b" <" + label + b"> " + render(field) + b"\n"
    return out


def arg(s):
    return s.encode("latin-1").decode("unicode_escape").encode("latin-1")


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("kind")
    p.add_argument("say")
    p.add_argument("--vip", default="")
    p.add_argument("--tip", default="")
    p.add_argument("--way", default="")
    a = p.parse_args()
    sys.stdout.buffer.write(banner(arg(a.kind), arg(a.say), arg(a.vip), arg(a.tip), arg(a.way)))
