#!/usr/bin/env python3
"""Differential tester for compiled definition bodies.

Generates random well-formed programs whose definitions have 1-4 parameters
and bodies made of what compiled bodies take in hand (saturated and
over-saturated calls of builtins and definitions, + - * / % and the
comparisons on small and huge integers, branches with K/H results, texts,
effects in argument order, shadowed binders, partial application,
definitions passed as values, load adding definitions while calls wait,
finalisers made mid-run, the debug log, tern/raws/bond observing nodes),
and runs each one on two or more brem binaries, comparing standard output,
the error stream, the exit status and the lines added to the debug log,
byte for byte. A run under a sanitized build is also checked for
sanitizer reports.

Each run happens in a private mount namespace with a fresh /tmp (through
`unshare -rm`), so the debug log of one run is its own.

Usage:
  tools/plan_diff.py [--count N] [--seed S] [--jobs J] [--out DIR]
                     [--sanitized BREM] REFERENCE_BREM BREM [BREM ...]
e.g. tools/plan_diff.py --count 2000 --sanitized build-asan/brem \\
         build-base/brem build/brem
With --interrupt SECONDS every program ends in an endless loop of a compiled
body and gets SIGINT after that time (four times as long for the sanitized
build); it then exits through shut, which the generator also varies. A
program whose lets are still printing when the interrupt comes differs by
timing alone: look at each difference by hand.
Programs that differ are kept in DIR (default fuzz-out/) with the outputs
of every binary; the exit status is 1 when any differ.
"""
import argparse
import multiprocessing
import os
import random
import shutil
import subprocess
import sys

TIMEOUT = 10

SMALL = ["0", "1", "2", "3", "5", "7", "10", "01", "02", "05", "64"]
HUGE = [
    "9223372036854775807", "9223372036854775808", "09223372036854775808",
    "09223372036854775807", "4611686018427387904", "04611686018427387904",
    "3037000499", "3037000500", "4294967296", "99999999999999999999999",
    "18446744073709551616", "2147483648",
]
TEXTS = ["[]", "[a]", "[ab]", "[x[y]z]", "(cape [hi])", "(cape [])"]
BINARY = ["001", "000", "002", "004", "00"]
ARITH = ["+", "-", "*", "/", "%"]
ARITH_NAMES = {"+": "plus", "-": "dash", "*": "mult", "/": "over", "%": "cent"}
COMPARE = ["<", ">", "=", "#"]
COMPARE_NAMES = {"<": "less", ">": "gteq", "=": "same", "#": "diff"}
LETTERS = "abcdefghjkmnpqsuvwyz"


class Def:
    def __init__(self, name, params, recursive, kind):
        self.name = name
        self.params = params  # letters, outermost first (may repeat)
        self.recursive = recursive
        self.kind = kind  # "value", "truth" (answers K/H), "fun" (answers a function of one)


class Gen:
    def __init__(self, rng):
        self.r = rng
        self.defs = []
        self.loaded = 0
        self.todo_in_text = rng.random() < 0.1

    def literal(self):
        r = self.r.random()
        if r < 0.55:
            return self.r.choice(SMALL)
        if r < 0.8:
            return self.r.choice(HUGE)
        if r < 0.92:
            return self.r.choice(TEXTS)
        return self.r.choice(BINARY)

    def callable_defs(self, upto, kind=None):
        return [d for d in self.defs[:upto] if kind is None or d.kind == kind]

    def call(self, d, vars, depth, upto):
        args = []
        for i, _ in enumerate(d.params):
            a = self.expr(vars, depth + 1, upto)
            if i == 0 and d.recursive:
                a = f"(cnt {a})"
            args.append(a)
        return "(" + " ".join([d.name] + args) + ")"

    def expr(self, vars, depth, upto):
        """An expression over the letters vars using definitions below upto."""
        r = self.r
        if depth > 3 or r.random() < 0.18 + 0.12 * depth:
            if vars and r.random() < 0.65:
                return r.choice(vars)
            return self.literal()
        choice = r.random()
        defs = self.callable_defs(upto)
        if choice < 0.22:
            op = r.choice(ARITH)
            a, b = self.expr(vars, depth + 1, upto), self.expr(vars, depth + 1, upto)
            if r.random() < 0.2:
                return f"({ARITH_NAMES[op]} {a} {b})"
            return f"({a} {op} {b})"
        if choice < 0.40:
            op = r.choice(COMPARE)
            a, b = self.expr(vars, depth + 1, upto), self.expr(vars, depth + 1, upto)
            x, y = self.expr(vars, depth + 1, upto), self.expr(vars, depth + 1, upto)
            form = r.random()
            if form < 0.15:
                return f"({a} {op} {b})"  # a truth value itself
            if form < 0.3:
                return f"({COMPARE_NAMES[op]} {a} {b} {x} {y})"
            if form < 0.38:
                z = self.expr(vars, depth + 1, upto)
                return f"(({a} {op} {b}) {x} {y} {z})"  # a branch given one more
            return f"(({a} {op} {b}) {x} {y})"
        if choice < 0.62 and defs:
            d = r.choice(defs)
            c = self.call(d, vars, depth, upto)
            if d.kind == "truth":
                x, y = self.expr(vars, depth + 1, upto), self.expr(vars, depth + 1, upto)
                return f"({c[1:-1]} {x} {y})"
            if d.kind == "fun":
                x = self.expr(vars, depth + 1, upto)
                return f"({c[1:-1]} {x})"
            return c
        if choice < 0.68:
            c = r.choice("ABCDEFGHIJKLMNOP")
            a = self.expr(vars, depth + 1, upto)
            return f"(put {ord(c)} {a})"
        if choice < 0.71:
            return f"(putchar {r.choice(['65', '66', '67', '0', '10'])})"
        if choice < 0.74:
            return f"(~{self.expr(vars, depth + 1, upto)})"
        plain = [d for d in defs if not d.recursive]
        if choice < 0.77 and plain:
            # A definition passed as a value, or partially applied.
            d = r.choice(plain)
            x = self.expr(vars, depth + 1, upto)
            if len(d.params) == 1 and d.kind == "value":
                return f"(app {d.name} {x})"
            if len(d.params) == 2 and d.kind == "value":
                y = self.expr(vars, depth + 1, upto)
                return f"(app ({d.name} {x}) {y})"
            return f"(app I {x})"
        if choice < 0.80:
            v = r.choice("xy")
            body = self.expr(vars + [v], depth + 1, upto)
            return f"(({v}\\{body}) {self.expr(vars, depth + 1, upto)})"
        if choice < 0.83:
            v = r.choice("xyt")
            e1 = self.expr(vars, depth + 1, upto)
            body = self.expr(vars + [v], depth + 1, upto)
            return f"({v}{{{e1}}}{body})"
        if choice < 0.86:
            # A finaliser made while plans run: only through load, so that
            # the atom "todo" comes and goes (in the program's own text it
            # would stay for the whole run).
            e = self.expr(vars, depth + 1, upto)
            c = ord(r.choice("FGHI"))
            if self.todo_in_text:
                return f"(t{{todo putchar {c}}}{e})"
            form = r.random()
            if form < 0.4:
                return f"((load [t{{todo putchar {c}}}5]) + {e})"
            if form < 0.7:
                return f"(t{{load [todo putchar {c}]}}{e})"
            return f"(app (K {e}) (load [todo putchar {c}]))"
        if choice < 0.88:
            e = self.expr(vars, depth + 1, upto)
            return f"(({r.choice(BINARY)} + {r.choice(BINARY)}) + {e})"
        if choice < 0.91:
            e = self.expr(vars, depth + 1, upto)
            f = self.expr(vars, depth + 1, upto)
            return f"(raws {e} {f})" if r.random() < 0.5 else f"(raws (tern {e}) (tern {e}))"
        if choice < 0.93:
            e = self.expr(vars, depth + 1, upto)
            return f"(bond (leak {e}))"
        if choice < 0.935:
            form = r.random()
            a, b = self.expr(vars, depth + 1, upto), self.expr(vars, depth + 1, upto)
            if form < 0.5:
                # a builtin given more arguments than it takes
                x = self.expr(vars, depth + 1, upto)
                return f"({ARITH_NAMES[r.choice(ARITH)]} {a} {b} {x})"
            if form < 0.7:
                x, y, z = (self.expr(vars, depth + 1, upto) for _ in range(3))
                return f"({COMPARE_NAMES[r.choice(COMPARE)]} {a} {b} {x} {y} {z})"
            if form < 0.85:
                # deeper than a plan takes in hand
                n = r.randint(40, 60)
                return "(" * n + a + "".join(f" + {r.choice(SMALL)})" for _ in range(n))
            if form < 0.93:
                return f"(wide {a} {b} 1 2 3 4 5 6 7 {self.expr(vars, depth + 1, upto)})"
            if form < 0.97:
                return f"((road [1,x\\1]) + {a})"
            return f"((exit 3) + {a})"
        if choice < 0.96:
            self.loaded += 1
            n = f"ld{chr(97 + self.loaded % 26)}{chr(97 + self.loaded // 26 % 26)}"
            e = self.expr(vars, depth + 1, upto)
            kind = r.random()
            if kind < 0.4:
                return f"((load [0,{n}\\x\\x+1]) + (load [{n} 4]) + {e})"
            elif kind < 0.7:
                text = f"[{n} 5, {n}\\x\\t{{todo putchar 76}}x * 2]"
            else:
                text = f"[{n}\\5]"
            return f"((load {text}) + {e})"
        if choice < 0.98:
            e = self.expr(vars, depth + 1, upto)
            return f"(rank {e})"
        return f"(lisp {self.expr(vars, depth + 1, upto)})"

    def definition(self, i):
        r = self.r
        nparams = r.choice([1, 1, 2, 2, 2, 3, 3, 4])
        params = [r.choice(LETTERS) for _ in range(nparams)]
        if r.random() < 0.7:
            # mostly distinct letters; sometimes a letter bound twice
            params = r.sample(LETTERS, nparams)
        kind = r.choices(["value", "truth", "fun"], [0.8, 0.12, 0.08])[0]
        recursive = kind != "fun" and r.random() < 0.45
        if recursive:
            params = r.sample(LETTERS, nparams)
        d = Def(f"f{chr(97 + i // 26)}{chr(97 + i % 26)}", params, recursive, kind)
        vars = sorted(set(params))
        self.defs.append(d)
        upto = i  # calls only earlier definitions, and itself when recursive
        if kind == "truth":
            a, b = self.expr(vars, 1, upto), self.expr(vars, 1, upto)
            body = f"({a} {r.choice(COMPARE)} {b})"
            if r.random() < 0.3:
                body = f"(({a} {r.choice(COMPARE)} {b}) K H)"
        elif kind == "fun":
            v = "x" if "x" not in vars else "y"
            e = self.expr(vars + [v], 1, upto)
            body = f"({v}\\{e})"
            if r.random() < 0.5:
                body = f"(({self.expr(vars, 1, upto)} < 3) ({v}\\{e}) ({v}\\{v}))"
        else:
            body = self.expr(vars, 0, upto)
        if recursive:
            n = params[0]  # counts down; the letters are distinct here
            rec_args = [f"({n} - {r.choice(['1', '1', '2'])})"]
            rec_args += [self.expr(vars, 2, upto) for _ in params[1:]]
            rec = "(" + " ".join([d.name] + rec_args) + ")"
            if kind == "truth":
                rec = f"({rec} K H)"
                step = rec
            else:
                step = r.choice([
                    f"({body} + {rec})", f"({rec} + {body})", f"({body} * {rec})",
                    f"(put 82 {rec})", rec, f"(({rec} < {body}) {body} {rec})"])
            base = body if kind != "value" else self.expr(vars, 2, upto)
            body = f"(({n} < 1) {base} {step})"
        return d.name + "".join("\\" + p for p in params) + "\\" + body

    def program(self, interrupt=False):
        r = self.r
        ndefs = r.randint(1, 7)
        defs = [self.definition(i) for i in range(ndefs)]
        lets = []
        main_letters = r.sample("bcdeghjkmnpqsuvwz", r.randint(1, 5))
        for l in main_letters:
            lets.append(f"{l}{{show {self.expr([], 1, ndefs)}}}")
        end = "K 0" if r.random() < 0.85 else f"K {self.expr([], 1, ndefs)}"
        lines = ["".join(lets) + end] + defs + [
            "put\\c\\n\\x{putchar c}n",
            "app\\f\\x\\f x",
            "cnt\\n\\m{n % 6}(m < 6) m 0",
            "wide\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\(a + b) * (j - (put 87 c)) + (h - i)",
            "show\\x\\r{puts (init (lisp x))}I",
        ]
        if interrupt:
            # the interrupt comes while a compiled body loops in its tail
            lines[0] = "".join(lets) + "x{fflush stdout}spin 0 1"
            lines.append("spin\\n\\c\\(less c 1) n (spin (plus n 1) (plus c 0))")
            lines.append(r.choice(["shut\\I", "shut\\K", "shut\\x{puts (cape [bye])}I",
                                   "shut\\show (fab 1 2 3 4)", "shut\\show (faa 1 2 3 4)"]))
        elif r.random() < 0.1:
            lines.append("shut\\I")
        if r.random() < 0.15:
            # an operator standing for another builtin, or for a definition
            op = r.choice(ARITH + COMPARE)
            pairs = [d.name for d in self.defs if len(d.params) == 2 and d.kind == "value"]
            target = r.choice(list(ARITH_NAMES.values()) + list(COMPARE_NAMES.values()) + pairs)
            lines.append(f"[{op}]\\{target}")
        redefined = []
        if r.random() < 0.04:
            redefined.append("T\\a\\b\\a")
        if r.random() < 0.04:
            redefined.append(r.choice(["K\\a\\b\\b", "H\\a\\b\\a"]))
        if redefined:
            # the main expression keeps away from K and the address it is given
            lines[0] = "a\\" + "".join(lets) + "0"
            lines += redefined
        return ",\n".join(lines) + "\n"


RUNNER = 'mount -t tmpfs none /tmp && cd "$1" && shift && ' \
    '"$@" prog.brem; s=$?; cat /tmp/both.bug > log 2>/dev/null; exit $s'


def run_one(brem, folder, timeout=TIMEOUT, interrupt=None):
    os.makedirs(folder, exist_ok=True)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1")
    try:
        p = subprocess.run(["unshare", "-rm", "sh", "-c", RUNNER, "run", folder,
                            "timeout", "--preserve-status", "-k", str(timeout), "-s",
                            "INT" if interrupt else "KILL", str(interrupt or timeout), brem],
                           capture_output=True, timeout=timeout + 10, env=env)
        status = p.returncode
        out, err = p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        status, out, err = "timeout", b"", b""
    if status == 137:
        status = "timeout"
    try:
        with open(os.path.join(folder, "log"), "rb") as f:
            log = f.read()
    except FileNotFoundError:
        log = b""
    return status, out, err, log


def check(job):
    seed, bins, sanitized, out_dir, interrupt = job
    prog = Gen(random.Random(seed)).program(interrupt is not None)
    base = os.path.join(out_dir, f"s{seed}")
    results = []
    for i, b in enumerate(bins + ([sanitized] if sanitized else [])):
        folder = os.path.join(base, f"b{i}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "prog.brem"), "w") as f:
            f.write(prog)
        results.append(run_one(os.path.abspath(b), folder,
                               interrupt=interrupt and interrupt * (4 if b == sanitized else 1)))
    problems = []
    ref = results[0]
    if ref[0] == "timeout":
        shutil.rmtree(base)
        return seed, "timeout", []
    for i, res in enumerate(results[1:len(bins)], 1):
        if res != ref:
            what = [n for n, a, b in zip(["status", "stdout", "stderr", "log"], ref, res) if a != b]
            problems.append(f"binary {i} differs in {', '.join(what)}")
    if sanitized:
        res = results[-1]
        if b"Sanitizer" in res[2] or b"runtime error:" in res[2]:
            problems.append("sanitizer report")
        elif res != ref and res[0] != "timeout":
            what = [n for n, a, b in zip(["status", "stdout", "stderr", "log"], ref, res) if a != b]
            problems.append(f"sanitized binary differs in {', '.join(what)}")
    if not problems:
        shutil.rmtree(base)
        return seed, "same", []
    for i, res in enumerate(results):
        folder = os.path.join(base, f"b{i}")
        for name, data in zip(["status", "stdout", "stderr"], res):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data if isinstance(data, bytes) else str(data).encode())
    return seed, "differs", problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--count", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--out", default="fuzz-out")
    ap.add_argument("--sanitized")
    ap.add_argument("--interrupt", type=float,
                    help="programs end in an endless loop interrupted after this many seconds")
    ap.add_argument("--show", type=int, help="print the program of one seed and stop")
    ap.add_argument("bins", nargs="*")
    a = ap.parse_args()
    if a.show is not None:
        sys.stdout.write(Gen(random.Random(a.show)).program(a.interrupt is not None))
        return 0
    if len(a.bins) < 2:
        ap.error("give a reference binary and at least one more")
    out_dir = os.path.abspath(a.out)
    os.makedirs(out_dir, exist_ok=True)
    jobs = [(s, a.bins, a.sanitized, out_dir, a.interrupt) for s in range(a.seed, a.seed + a.count)]
    counts = {"same": 0, "differs": 0, "timeout": 0}
    with multiprocessing.Pool(a.jobs) as pool:
        for seed, verdict, problems in pool.imap_unordered(check, jobs):
            counts[verdict] += 1
            if problems:
                print(f"seed {seed}: {'; '.join(problems)} ({out_dir}/s{seed})", flush=True)
    print(f"{sum(counts.values())} programs: {counts['same']} alike, "
          f"{counts['differs']} differ, {counts['timeout']} timed out on the reference")
    return 1 if counts["differs"] else 0


if __name__ == "__main__":
    sys.exit(main())
