#!/usr/bin/env python3
"""Kills the crash driver with SIGKILL in the middle of each multi-row
command and checks what the kill left behind.

  crashloop.py DRIVER [--kills N] [--commands register,rent,...] [--seed S]

For each command: one installation is laid and prepared, one whole run is
timed, then N times a fresh copy is made, the driver runs the command on it
and is killed after a random delay within the timed run, and the checker
looks at the copy. Exit 1 when any copy is torn."""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Commands and how many times one driver run repeats each.
COMMANDS = {
    "register": 12,
    "rent": 12,
    "return": 12,
    "settle": 12,
    "reset": 20,
    "dictionary": 6,
    "catalogue": 30,
    "snapshot": 150,
    "layout": 1,
}


def call(driver, *args):
    r = subprocess.run([driver, *args], capture_output=True, text=True)
    if r.returncode not in (0, 1):
        sys.exit(f"{' '.join(args[:1] + args[2:])} failed: {r.stderr.strip()}")
    return r


def timed(driver, root, command, n):
    start = time.monotonic()
    call(driver, "run", root, command, str(n))
    return time.monotonic() - start


def copy(base, target):
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(base, target)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("driver")
    ap.add_argument("--kills", type=int, default=5)
    ap.add_argument("--commands", default=",".join(COMMANDS))
    ap.add_argument("--seed", type=int, default=None)
    opts = ap.parse_args()
    rng = random.Random(opts.seed)
    driver = os.path.abspath(opts.driver)
    # The driver lays installations from the build's pictures and the source's files.
    here = os.path.dirname(os.path.abspath(__file__))
    os.environ.setdefault("RENTALMGR_SOURCE", os.path.dirname(os.path.dirname(here)))
    os.environ.setdefault("RENTALMGR_ASSETS", os.path.join(os.path.dirname(driver), "..", "..", "assets"))
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    torn_total = 0
    with tempfile.TemporaryDirectory(prefix="crash-") as work:
        for command in opts.commands.split(","):
            n = COMMANDS[command]
            base = os.path.join(work, "base-" + command)
            call(driver, "setup", base)
            call(driver, "prepare", base, command, str(12 if command in ("reset", "layout") else n))
            trial = os.path.join(work, "trial")
            # The start alone, and a whole run that must leave a sound copy.
            copy(base, trial)
            started = timed(driver, trial, command, 0)
            copy(base, trial)
            whole = timed(driver, trial, command, n)
            r = call(driver, "check", trial, command)
            if r.returncode != 0:
                sys.exit(f"{command}: an uninterrupted run is not sound: {r.stdout.strip()}")
            done_hist = []
            torn = []
            for k in range(opts.kills):
                copy(base, trial)
                delay = rng.uniform(started, whole)
                p = subprocess.Popen([driver, "run", trial, command, str(n)],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                time.sleep(delay)
                if p.poll() is None:
                    p.send_signal(signal.SIGKILL)
                out, _ = p.communicate()
                done_hist.append(sum(1 for line in out.splitlines() if line.startswith("done")))
                r = call(driver, "check", trial, command)
                if r.returncode != 0:
                    kept = os.path.join(tempfile.gettempdir(), f"crash-torn-{command}-{k}")
                    copy(trial, kept)
                    torn.append(f"kill {k} after {delay:.2f}s: {r.stdout.strip()} (kept in {kept})")
            torn_total += len(torn)
            print(f"{command}: {opts.kills} kills, {len(torn)} torn; run {whole:.1f}s (start {started:.1f}s), "
                  f"commands finished before the kill: min {min(done_hist)} max {max(done_hist)} of {n}",
                  flush=True)
            for t in torn:
                print("  TORN " + t, flush=True)
    return 1 if torn_total else 0


if __name__ == "__main__":
    sys.exit(main())
