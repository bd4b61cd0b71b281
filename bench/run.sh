#!/usr/bin/env bash
# Runs the benchmark programs on the release build and prints, per program,
# its exit status, wall time, machine steps per second and peak memory.
# Usage: bench/run.sh [program.brem ...]   (default: bench/programs/*.brem)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target brem_steps >/dev/null
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(bench/programs/*.brem)
python3 - "${programs[@]}" <<'PY'
import os, subprocess, sys, time
print(f"{'program':<22}{'status':>7}{'seconds':>10}{'steps':>14}{'steps/s':>14}{'peak MiB':>10}")
for path in sys.argv[1:]:
    start = time.perf_counter()
    p = subprocess.Popen(["build/bench/brem_steps", path], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    steps = 0
    for line in err.decode("latin-1").splitlines():
        if line.startswith("steps "):
            steps = int(line.split()[1])
    name = path.rsplit("/", 1)[-1]
    # ru_maxrss is in KiB on Linux.
    print(f"{name:<22}{p.returncode:>7}{seconds:>10.3f}{steps:>14}{steps / seconds:>14.3e}{usage.ru_maxrss / 1024:>10.1f}")
PY
