#!/usr/bin/env python3
"""Checks the end-to-end runner itself: a run that outlasts its case's
time-out fails, and brem is killed together with everything it started.

Usage: runner_test.py RUN_PY
A stand-in for brem (a shell script) starts a child, notes both process
ids and then waits forever.
"""
import os
import subprocess
import sys
import tempfile
import time


def gone(pid):
    """Whether pid has ended (a zombie awaiting its reaper counts)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def main():
    run_py = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="brem-runner-") as tmp:
        pids = os.path.join(tmp, "pids")
        fake = os.path.join(tmp, "brem")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\n"
                    "sleep 1000 &\n"
                    f"echo $$ $! > {pids}\n"
                    "wait\n")
        os.chmod(fake, 0o755)
        case = os.path.join(tmp, "runaway")
        os.mkdir(case)
        with open(os.path.join(case, "timeout"), "w") as f:
            f.write("1\n")
        started = time.monotonic()
        r = subprocess.run([sys.executable, run_py, fake, case],
                           capture_output=True, timeout=100)
        took = time.monotonic() - started
        failures = []
        if r.returncode != 1:
            failures.append(f"runner status {r.returncode}, want 1")
        if b"timed out" not in r.stdout:
            failures.append(f"no time-out reported: {r.stdout!r} {r.stderr[-300:]!r}")
        if took > 30:
            failures.append(f"runner took {took:.0f} s for a 1 s time-out")
        try:
            with open(pids) as f:
                ids = [int(p) for p in f.read().split()]
        except FileNotFoundError:
            ids = []
            failures.append("the stand-in never ran")
        for pid in ids:
            for _ in range(50):
                if gone(pid):
                    break
                time.sleep(0.1)
            else:
                failures.append(f"process {pid} still runs")
                os.kill(pid, 9)
        if failures:
            print("FAIL runner\n" + "\n".join(failures))
            return 1
        print("ok runner")
        return 0


if __name__ == "__main__":
    sys.exit(main())
