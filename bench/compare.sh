#!/usr/bin/env bash
# Compares the speed of a revision with the working tree.
# Usage: bench/compare.sh REV [RUNS] [program.brem ...]
#   (RUNS defaults to 5, the programs to bench/programs/*.brem)
# Builds REV and the working tree in Release, each out of tree (under
# build-compare/), then runs every program with the two binaries in turn,
# RUNS times each, and prints per program both median wall times, the
# ratio of REV's median to the working tree's (above 1 means the working
# tree is faster), both peak resident sizes and the exit statuses. Needs
# GNU time at /usr/bin/time for the peak sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: bench/compare.sh REV [RUNS] [program.brem ...]" >&2; exit 2; }
rev=$1; shift
runs=5
if [ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]]; then runs=$1; shift; fi
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(bench/programs/*.brem)

root=$PWD/build-compare
sha=$(git rev-parse --verify "$rev^{commit}")
src=$root/src-$sha
if [ ! -d "$src" ]; then
  mkdir -p "$src.tmp"
  git archive "$sha" | tar -x -C "$src.tmp"
  mv "$src.tmp" "$src"
fi
jobs=${JOBS:-8}
build() { # source dir, build dir
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREM_BENCH=OFF >/dev/null
  cmake --build "$2" -j "$jobs" --target brem >/dev/null
}
build "$src" "$root/base-$sha"
build "$PWD" "$root/work"

python3 - "$root/base-$sha/brem" "$root/work/brem" "$runs" "${rev}" "${programs[@]}" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
base, work, runs, rev = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
# The peak resident size comes from GNU time: a child forked from this
# interpreter would count the interpreter's own pages as its peak.
report = tempfile.NamedTemporaryFile(delete=False).name
def run(binary, path):
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%M %x", "-o", report, binary, path],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    kib, status = open(report).read().split()[-2:]
    return seconds, int(kib) / 1024, int(status)
print(f"{'program':<22}{rev[:10]+' s':>13}{'work s':>10}{'ratio':>8}"
      f"{'base MiB':>10}{'work MiB':>10}{'status':>10}")
for path in sys.argv[5:]:
    t = {base: [], work: []}; mem = {base: 0.0, work: 0.0}; st = {}
    for _ in range(runs):
        for b in (base, work):
            s, m, code = run(b, path)
            t[b].append(s); mem[b] = max(mem[b], m); st[b] = code
    mb, mw = statistics.median(t[base]), statistics.median(t[work])
    same = "" if st[base] == st[work] else " DIFFER"
    name = path.rsplit("/", 1)[-1]
    print(f"{name:<22}{mb:>13.3f}{mw:>10.3f}{mb / mw:>8.2f}"
          f"{mem[base]:>10.1f}{mem[work]:>10.1f}{st[work]:>10}{same}")
PY
