#!/usr/bin/env python3
"""Calls every builtin with arguments of every kind and reports the calls
that crash the interpreter.

    tools/builtin_sweep.py BREM [--jobs 8] [--only NAME,...] [--sample 1500]
                                [--seed 1] [--batch 150] [--timeout 15]
                                [--out DIR]

BREM is the interpreter to run, best a sanitized build
(-DBREM_SANITIZE=ON). The builtins and their arities come from
brem_builtin_table beside it. Each builtin is called with its arity's worth
of arguments drawn from VALUES below: every combination for arity 1 and 2,
a random sample (--sample, default 1000) beyond; and with one argument too few and with
extra ones. Calls are batched into programs of strict lets (each result is
also printed with lisp); a batch whose run is not clean is run again in
halves down to single calls, and each call that is not clean on its own is
reported. Every program
runs in a fresh temporary folder, stdin from /dev/null, with a timeout, a
file-size limit and (under the sanitizers) an allocation limit.

A run is clean when it exits 0 with no sanitizer, assertion or internal
failure text on the error stream. The report (DIR/report.txt, default a
temporary folder, named at the end) lists per call: the verdict (signal,
sanitizer, assertion, timeout, status N, banner, out-of-memory) and the
first lines of the error stream. Verdicts expected of a call (exit, abort,
assert H, a road of bad text) are not reported.

Builtins with effects dangerous for the machine are run only with safe
arguments (see SAFE_ONLY); none is skipped altogether.
"""
import argparse
import concurrent.futures
import itertools
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

# name, expression, tags. "addr": may be a plausible address no object of
# the run has (a crash through it is the program's fault); "block": a real
# block or stream whose bounds a size may overrun.
VALUES = [
    ("zero", "0", ""),
    ("one", "1", ""),
    ("seven", "7", ""),
    ("byte", "255", ""),
    ("low", "65535", ""),
    ("int31", "2147483648", "addr"),
    ("int32p1", "4294967297", "addr"),
    ("addr47", "140737488355328", ""),
    ("allones", "18446744073709551615", ""),
    ("wrap", "18446744073709551621", ""),
    ("huge", "(2^200)", ""),
    ("neg", "05", ""),
    ("negbig", "(0-(2^70))", ""),
    ("bin0", "00", ""),
    ("bin", "003", ""),
    ("binneg", "0000", ""),
    ("binbig", "(004^300)", ""),
    ("binsmall", "(004^0300)", ""),
    ("real", "(real 2)", ""),
    ("realneg", "(real 05)", ""),
    ("realhalf", "(real [0.5])", ""),
    ("realzero", "(real 0)", ""),
    ("realbig", "(real (2^1100))", ""),
    ("nan", "((real 0)/(real 0))", ""),
    ("inf", "((real 1)/(real 0))", ""),
    ("zits", "[abc]", ""),
    ("zitsempty", "[]", ""),
    ("zitsnest", "[a[b]c]", ""),
    ("zitsnum", "[12]", ""),
    ("zitspct", "[%s%n%d]", ""),
    ("post", "(cape [hello])", ""),
    ("postempty", "(cape [])", ""),
    ("postnl", "(cape [a[p]b[q]])", ""),
    ("postnul", "(init 0)", ""),
    ("postnulmid", "((cape [ab])+(init 0)+(cape [cd]))", ""),
    ("postnum", "(cape [0x7fffffff])", ""),
    ("lazy", "([ab]+[cd])", ""),
    ("lazy3", "(([a]+[b])+([c]+[d]))", ""),
    ("array", "cray", ""),
    ("array3", "(cray 3)", ""),
    ("arrayvals", "(cray/1/[x]/(cape [y]))", ""),
    ("arraynest", "(cray/(cray/1))", ""),
    ("pair", "(V 1 2)", ""),
    ("list", "(J 1 (J 2 K))", ""),
    ("bits", "(J K (J H K))", ""),
    ("tree", "([ab] V)", ""),
    ("lambda", "(x\\x)", ""),
    ("lambda2", "(x\\y\\y)", ""),
    ("partial", "(plus 1)", ""),
    ("partial2", "(look [abc])", ""),
    ("kone", "(K 1)", ""),
    ("K", "K", ""),
    ("H", "H", ""),
    ("Z", "Z", ""),
    ("I", "I", ""),
    ("S", "S", ""),
    ("deeplist", "dl", ""),
    ("deeppair", "dp", ""),
    ("deeparray", "da", ""),
    ("deepzits", "dz", ""),
    ("deepconcat", "dc", ""),
    ("longzits", "lz", ""),
    ("longpost", "lp", ""),
    ("deepnum", "dn", ""),
    ("block", "blk", "addr block"),
    ("node", "(leak [abc])", "addr"),
    ("stream", "stdout", "addr block"),
]

DEEP = 100000
DEFINITIONS = [
    "mk\\n\\(n=0) K (J n (mk(n-1)))",
    "mp\\n\\(n=0) 0 (V (mp(n-1)) n)",
    "ma\\n\\(n=0) cray (cray/(ma(n-1)))",
    "mc\\n\\(n=0) [a] ((mc(n-1))+[b])",
    f"dl\\mk {DEEP}",
    f"dp\\mp {DEEP}",
    f"da\\ma {DEEP}",
    "dc\\mc 2000",
    "dz\\" + "[" * 20000 + "x" + "]" * 20000,
    "lz\\[abcdefgh]*4000",
    "lp\\(cape [abcdefgh])*4000",
    "dn\\7^100000",
    "blk\\malloc 70000",
]

EXTRA = ["0", "[a]", "K", "(cray/1)"]

# Builtins whose effect reaches outside the run's folder or ends it on
# purpose: only these argument values (by name) may be given at the listed
# positions (None: any), and the expected verdicts.
TEXT_FREE = [v[0] for v in VALUES if not (v[1].startswith("[") or "cape" in v[1]
             or v[0] in ("lazy", "lazy3", "deepzits", "deepconcat", "longzits",
                         "longpost", "postnul", "postnulmid", "tree", "node",
                         "block", "stream"))]
SAFE_ONLY = {
    # Runs a shell: never a text, so only the null query of the shell.
    "system": [TEXT_FREE],
    # Signals 2, 4, 6, 8, 11 and 15 end the run by design; no value of
    # the table has one of them in its low 32 bits.
    # A host name goes to the resolver and may wait on the network.
    "getaddrinfo": [TEXT_FREE, None, None, None],
    "getnameinfo": [TEXT_FREE] + [None] * 6,
    # Not dangerous, only slow: an exponent such as 2^31 asks for a result
    # of billions of digits, which is computed (for hours) when it fits in
    # memory.
    "powa": [None, [v[0] for v in VALUES if v[0] not in ("byte", "low", "int31", "int32p1")]],
}


# Blocks and objects the C library hands to the program are the program's
# to free; the sweep's programs keep them to the end.
LEAKS_OF_THE_PROGRAM = ["bind_malloc", "bind_calloc", "bind_realloc", "bind_strdup",
                        "fopen", "fdopen", "tmpfile", "getaddrinfo", "opendir"]
SUPPRESSIONS = ""


def brem_env():
    env = dict(os.environ)
    env["LSAN_OPTIONS"] = f"suppressions={SUPPRESSIONS}:print_suppressions=0"
    env["ASAN_OPTIONS"] = ("detect_leaks=1:allocator_may_return_null=1:"
                           "max_allocation_size_mb=2048:hard_rss_limit_mb=4000:"
                           "quarantine_size_mb=64")
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    return env


def limits():
    os.setsid()
    resource.setrlimit(resource.RLIMIT_FSIZE, (64 << 20, 64 << 20))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    resource.setrlimit(resource.RLIMIT_NPROC, (4096, 4096))


BAD = re.compile(r"Sanitizer|runtime error:|ASSERTION FAILED|REDVFAIL|"
                 r"AddressSanitizer|LeakSanitizer")
OOM = re.compile(r"AddressSanitizer failed to allocate|allocator is out of memory|"
                 r"requested allocation size .* exceeds|hard rss limit exhausted")
BANNER = re.compile(r"<vip>|<tip>|<say>|\[after\]")


def run_program(brem, text, timeout):
    """Runs one program; answers (verdict, stderr head). verdict "clean"
    when it exits 0 with no bad text."""
    work = tempfile.mkdtemp(prefix="brem-sweep-")
    try:
        path = os.path.join(work, "p.brem")
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)
        errpath = os.path.join(work, ".stderr")
        with open(errpath, "wb") as err, open(os.devnull, "rb") as inp, \
                open(os.devnull, "wb") as out:
            p = subprocess.Popen([brem, path], cwd=work, stdin=inp, stdout=out,
                                 stderr=err, env=brem_env(), preexec_fn=limits)
            try:
                rc = p.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()
                rc = None
        with open(errpath, "rb") as f:
            err = f.read(1 << 16).decode("latin-1")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if rc is None:
        return "timeout", err
    # The sanitizers' allocator refusing a block the run asked for is the
    # interpreter running out of memory, as it would without them.
    if OOM.search(err):
        return "out-of-memory", err
    if BAD.search(err):
        return "sanitizer" if "Sanitizer" in err or "runtime error" in err else \
            "assertion", err
    if rc < 0:
        return "signal " + signal.Signals(-rc).name, err
    if rc == 0:
        return "clean", err
    if rc == 128 and "Out of memory." in err:
        return "out-of-memory", err
    if rc == 128 and BANNER.search(err):
        return "banner", err
    return f"status {rc}", err


def program(calls):
    lets = "".join(f"r{{{c}}}s{{lisp r}}" for c in calls)
    return lets + "K 0,\n" + ",\n".join(DEFINITIONS) + "\n"


def calls_for(name, arity, sample, rng):
    names = [v[0] for v in VALUES]
    expr = {v[0]: v[1] for v in VALUES}
    allowed = SAFE_ONLY.get(name)
    pools = [(allowed[i] if allowed and allowed[i] is not None else names)
             for i in range(arity)]
    combos = []
    if arity <= 2:
        combos = list(itertools.product(*pools))
    else:
        seen = set()
        while len(combos) < sample:
            c = tuple(rng.choice(p) for p in pools)
            if c not in seen:
                seen.add(c)
                combos.append(c)
    out = []
    for c in combos:
        out.append((c, " ".join([name] + [expr[a] for a in c])))
    # One too few, and extra arguments.
    for k in range(min(len(combos), 40)):
        c = combos[rng.randrange(len(combos))] if combos else ()
        if arity > 0:
            out.append((c[:-1] + ("<missing>",), " ".join([name] + [expr[a] for a in c[:-1]])))
        for extra in EXTRA[: 1 + k % len(EXTRA)]:
            c = c + (extra,)
            out.append((c, " ".join([name] + [expr.get(a, a) for a in c])))
    if arity == 0:
        out.append(((), name))
        for n in range(1, len(EXTRA) + 1):
            out.append((tuple(EXTRA[:n]), " ".join([name] + EXTRA[:n])))
    return out


def expected(name, verdict, args):
    # Running out of memory for a result too large to hold is how the
    # interpreter ends then; such calls are counted, not reported.
    if verdict in ("clean", "out-of-memory"):
        return True
    if name == "exit" and (verdict.startswith("status") or verdict == "clean"):
        return True
    if name == "abort" and verdict == "signal SIGABRT":
        return True
    if name == "assert" and verdict == "signal SIGABRT" and args[:1] == ("H",):
        return True
    if name == "road" and verdict == "banner":
        return True
    return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("brem")
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--only", default="")
    ap.add_argument("--sample", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--batch", type=int, default=150)
    ap.add_argument("--timeout", type=float, default=15)
    ap.add_argument("--out", default="")
    a = ap.parse_args()
    brem = os.path.abspath(a.brem)
    table = os.path.join(os.path.dirname(brem), "brem_builtin_table")
    rows = subprocess.run([table], capture_output=True, text=True, check=True).stdout
    builtins = [(m.group(1), int(m.group(2))) for m in
                re.finditer(r"^\| `([a-z_]+)` \| (\d) \|", rows, re.M)]
    if a.only:
        keep = set(a.only.split(","))
        builtins = [b for b in builtins if b[0] in keep]
    rng = random.Random(a.seed)
    out_dir = a.out or tempfile.mkdtemp(prefix="brem-sweep-report-")
    os.makedirs(out_dir, exist_ok=True)
    global SUPPRESSIONS
    SUPPRESSIONS = os.path.join(out_dir, "lsan.supp")
    with open(SUPPRESSIONS, "w") as f:
        f.write("".join(f"leak:{n}\n" for n in LEAKS_OF_THE_PROGRAM))

    jobs = []
    total = 0
    for name, arity in builtins:
        calls = calls_for(name, arity, a.sample, rng)
        total += len(calls)
        # Builtins that end the run are run call by call.
        size = 1 if name in ("exit", "abort", "assert", "road") else a.batch
        for i in range(0, len(calls), size):
            jobs.append((name, calls[i:i + size]))
    print(f"{len(builtins)} builtins, {total} calls, {len(jobs)} batches", flush=True)

    findings = []

    def run_batch(job):
        name, calls = job
        verdict, err = run_program(brem, program([c for _, c in calls]), a.timeout)
        if verdict == "clean":
            return []
        if len(calls) == 1:
            args, c = calls[0]
            return [] if expected(name, verdict, args) else [(name, args, c, verdict, err)]
        # Halves until single calls: failures are few.
        found = []
        def split(part):
            if len(part) == 1:
                args, c = part[0]
                v, e = run_program(brem, program([c]), a.timeout)
                if not expected(name, v, args):
                    found.append((name, args, c, v, e))
                return
            half = len(part) // 2
            for sub in (part[:half], part[half:]):
                v, _ = run_program(brem, program([c for _, c in sub]), a.timeout)
                if v != "clean":
                    split(sub)
        split(calls)
        if not found and verdict != "out-of-memory":
            found.append((name, ("<batch only>",), f"{len(calls)} calls", verdict, err))
        return found

    done = 0
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        for result in pool.map(run_batch, jobs):
            done += 1
            for f in result:
                findings.append(f)
                print(f"{f[0]}: {f[3]}: {f[2][:200]}", flush=True)
            if done % 50 == 0:
                print(f"... {done}/{len(jobs)} batches", flush=True)

    # A crash through a plausible address, a real block or stream with a
    # size beyond it, is the program's own fault: listed apart.
    tags = {v[0]: v[2] for v in VALUES}
    def through_address(f):
        return any(tags.get(x, "") for x in f[1]) and \
            ("SEGV" in f[4] or "overflow" in f[4] or "signal SIGSEGV" in f[3]
             or "SIGBUS" in f[3] or "unknown-crash" in f[4])
    own = [f for f in findings if through_address(f)]
    findings = [f for f in findings if not through_address(f)]
    with open(os.path.join(out_dir, "report.txt"), "w") as rep:
        rep.write(f"{len(builtins)} builtins, {total} calls; {len(own)} crashes "
                  "through plausible addresses listed last\n")
        for name, args, c, verdict, err in findings + [("(address) " + f[0],) + f[1:] for f in own]:
            rep.write(f"== {name} {' '.join(args)}: {verdict}\n   {c[:400]}\n")
            rep.write("".join("   | " + l + "\n" for l in err.splitlines()[:30]))
    print(f"{len(findings)} findings, {len(own)} through addresses; report in {out_dir}/report.txt")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
