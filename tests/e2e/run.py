#!/usr/bin/env python3
"""Runs one end-to-end case of brem and compares its output byte for byte.

A case is a folder. Its files:
  prog.brem   the program (optional when `argv` names no program)
  argv        the command line after `brem`, one argument per line
              (default: "prog.brem", then the lines of `args`)
  args        further arguments after the program file, one per line
  stdin       bytes fed to standard input (default: none)
  stdout      expected standard output, exact bytes (default: empty)
  stderr      expected error stream, exact bytes (default: empty)
  status      expected exit status as a number 0..255 or a signal name
              such as SIGABRT (default: 0)
  signal      "SIGINT <seconds>": send that signal after a delay
  hold_stdin  (empty) with `signal`: keep standard input open until then
  setup       lines "mkdir NAME" or "file NAME" run in the work folder first
  limit       the address-space limit of the run in KiB (as `ulimit -v`);
              with --no-limits (the sanitized build, whose tools need far
              more address space) the case is skipped with status 77
  closed      standard descriptors (0, 1, 2) closed when brem starts
  stdout_to   a path that standard output is written to instead (nothing
              is compared then), or "reader-gone": a pipe no one reads
  stderr_to   the same for the error stream
  timeout     seconds the whole run may take (default: 120); a run that
              takes longer fails, and brem with its process group is killed

Arguments may use {case} (the case folder) and {work} (the work folder).
The case runs in a fresh temporary work folder holding a copy of the case's
files, so programs may create and remove files there freely.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def read(path, default=b""):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


def show(label, data):
    text = data.decode("latin-1")
    return f"--- {label} ({len(data)} bytes)\n{text!r}\n"


SKIPPED = 77


def left(deadline):
    """Seconds until the deadline (at least a moment)."""
    return max(deadline - time.monotonic(), 0.01)


def kill_group(proc):
    """Kills brem's process group and waits for brem."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.kill()
    try:
        proc.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        # Something that left the group still holds the pipes.
        proc.wait()


def open_sink(target):
    """The descriptor a `stdout_to` or `stderr_to` file names: a pipe whose
    reading end is closed for "reader-gone", the path opened for writing
    otherwise; subprocess.PIPE (output captured and compared) when empty."""
    sink = target.decode().strip()
    if sink == "reader-gone":
        reader, writer = os.pipe()
        os.close(reader)
        return writer
    if sink:
        return os.open(sink, os.O_WRONLY)
    return subprocess.PIPE


def run_case(proc, case, sig, deadline):
    """Feeds the case to proc (and signals it); answers (stdout, stderr).
    Raises subprocess.TimeoutExpired when the deadline passes."""
    stdin = read(os.path.join(case, "stdin"))
    if not sig:
        return proc.communicate(stdin, timeout=left(deadline))
    delay = float(sig[1]) if len(sig) > 1 else 0.5
    hold = os.path.exists(os.path.join(case, "hold_stdin"))
    try:
        if hold:
            proc.wait(timeout=delay)
            return proc.communicate(timeout=left(deadline))
        return proc.communicate(stdin, timeout=delay)
    except subprocess.TimeoutExpired:
        if time.monotonic() >= deadline:
            raise
    proc.send_signal(getattr(signal, sig[0]))
    return proc.communicate(timeout=left(deadline))


def main():
    args = sys.argv[1:]
    no_limits = "--no-limits" in args
    args = [a for a in args if a != "--no-limits"]
    brem, case = os.path.abspath(args[0]), os.path.abspath(args[1])
    limit = read(os.path.join(case, "limit")).decode().strip()
    if limit and no_limits:
        print(f"skip {os.path.basename(case)}: runs under an address-space limit")
        return SKIPPED
    work = tempfile.mkdtemp(prefix="brem-e2e-")
    try:
        for name in os.listdir(case):
            src = os.path.join(case, name)
            if os.path.isfile(src):
                shutil.copy(src, os.path.join(work, name))
        for line in read(os.path.join(case, "setup")).decode().splitlines():
            op, _, name = line.partition(" ")
            if op == "mkdir":
                os.mkdir(os.path.join(work, name))
            elif op == "file":
                open(os.path.join(work, name), "wb").close()

        def expand(arg):
            return arg.replace("{case}", case).replace("{work}", work)

        if os.path.exists(os.path.join(case, "argv")):
            argv = read(os.path.join(case, "argv")).decode("utf-8", "surrogateescape").splitlines()
        else:
            argv = ["prog.brem"] + read(os.path.join(case, "args")).decode(
                "utf-8", "surrogateescape").splitlines()
        argv = [os.fsencode(expand(a)) for a in argv]

        closed = [int(fd) for fd in read(os.path.join(case, "closed")).split()]

        def prepare_child():
            if limit:
                kib = int(limit) * 1024
                resource.setrlimit(resource.RLIMIT_AS, (kib, kib))
            for fd in closed:
                os.close(fd)

        sig = read(os.path.join(case, "signal")).decode().split()
        time_limit = float(read(os.path.join(case, "timeout"), b"120").decode())
        deadline = time.monotonic() + time_limit
        # brem leads a process group of its own, so that a runaway run is
        # killed together with whatever it started.
        stdout_target = open_sink(read(os.path.join(case, "stdout_to")))
        stderr_target = open_sink(read(os.path.join(case, "stderr_to")))
        proc = subprocess.Popen([os.fsencode(brem)] + argv, cwd=work,
                                stdin=subprocess.PIPE, stdout=stdout_target,
                                stderr=stderr_target,
                                preexec_fn=prepare_child,
                                start_new_session=True)
        for target in (stdout_target, stderr_target):
            if target != subprocess.PIPE:
                os.close(target)
        try:
            out, err = run_case(proc, case, sig, deadline)
            out = out or b""
            err = err or b""
        except subprocess.TimeoutExpired:
            kill_group(proc)
            sys.stdout.write(f"FAIL {os.path.basename(case)}\n"
                             f"timed out after {time_limit:g} s; brem and its process group killed\n")
            return 1
        finally:
            if proc.poll() is None:
                kill_group(proc)

        want_status = read(os.path.join(case, "status"), b"0").decode().strip()
        if want_status.startswith("SIG"):
            want = -getattr(signal, want_status)
        else:
            want = int(want_status)
        want_out = read(os.path.join(case, "stdout"))
        want_err = read(os.path.join(case, "stderr"))

        failures = []
        if proc.returncode != want:
            failures.append(f"status: got {proc.returncode}, want {want}\n")
        if out != want_out:
            failures.append("stdout differs\n" + show("got", out) + show("want", want_out))
        if err != want_err:
            failures.append("stderr differs\n" + show("got", err) + show("want", want_err))
        if failures:
            sys.stdout.write(f"FAIL {os.path.basename(case)}\n" + "".join(failures))
            return 1
        print(f"ok {os.path.basename(case)}")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
