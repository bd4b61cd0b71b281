#!/usr/bin/env bash
# Checking long programs: builds the release binary, writes programs that
# are one long sum K(0+1+1+...) of N terms, runs each and prints the wall
# time, the peak memory and the peak bytes per term.
# Usage: bench/check_scaling.sh [N ...]   (default: 500000 5000000)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target brem >/dev/null
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(500000 5000000)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir" "${sizes[@]}" <<'PY'
import os, subprocess, sys, time
dir, sizes = sys.argv[1], [int(a) for a in sys.argv[2:]]
print(f"{'terms':>10}{'status':>8}{'seconds':>10}{'peak MiB':>10}{'bytes/term':>12}")
for n in sizes:
    path = os.path.join(dir, f"sum{n}.brem")
    with open(path, "w") as f:
        f.write("K(0" + "+1" * n + ")\n")
    start = time.perf_counter()
    p = subprocess.Popen(["build/brem", path], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.perf_counter() - start
    peak = usage.ru_maxrss * 1024  # KiB on Linux
    print(f"{n:>10}{os.waitstatus_to_exitcode(status):>8}{seconds:>10.2f}"
          f"{peak / 2**20:>10.1f}{peak / n:>12.1f}")
PY
