#!/usr/bin/env python3
"""Several desks at once on one throwaway database server, with desks killed
and the server restarted in the middle, then the check of what they left.

  multidesk.py DRIVER [--desks N[,N...]] [--actions N] [--kills N] [--restarts N]
                      [--fleet N] [--seed S] [--keep]

A cluster of its own is started with scripts/pgcluster.sh (the server is
restarted during the run, so a server other suites share is not used);
without PostgreSQL the run is skipped (exit 77). Each desk is one driver
process with its own installation folder, doing ACTIONS random actions over
a fleet of FLEET vehicles. A desk killed (SIGKILL) is started again for the
actions it had left. Exit 0 when the check finds no violation, 1 otherwise.

Several desk counts (--desks 1,4,8) make one run each, on a fresh server,
and then a table of the confirmation times by number of desks: per action
the whole confirmation at the desk and the part its statements took on the
server (median / 95th percentile of the actions done, milliseconds). For
times alone, pass --kills 0 --restarts 0."""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PGCLUSTER = os.path.join(HERE, "..", "..", "scripts", "pgcluster.sh")


def finished_actions(log):
    """Actions of a desk's log that have an outcome."""
    try:
        with open(log, encoding="utf-8") as f:
            return sum(1 for line in f if line.split("\t")[2:3] and line.split("\t")[2] != "start")
    except FileNotFoundError:
        return 0


# The confirmations timed, by their names in the logs and in the table.
TIMED = [("rent", "rental"), ("return", "return"), ("settle", "settlement"),
         ("recall", "recall"), ("register", "registration")]


def percentile(values, p):
    """The value at p of the sorted values, as the check takes it."""
    v = sorted(values)
    return v[min(len(v) - 1, int(p * len(v)))]


def confirmation_times(logs):
    """Per action kind, the whole confirmation and its statements (ms) of
    every action reported done; the last line of an action wins."""
    times = {}
    for log in logs:
        last = {}
        with open(log, encoding="utf-8") as f:
            for line in f:
                p = line.rstrip("\n").split("\t")
                if len(p) >= 3:
                    last[p[0]] = p
        for p in last.values():
            if p[2] == "done" and len(p) >= 6:
                times.setdefault(p[1], []).append((float(p[4]), float(p[5])))
    return times


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("driver")
    ap.add_argument("--desks", default="3", help="number of desks; several (1,4,8) make one run each")
    ap.add_argument("--actions", type=int, default=30)
    ap.add_argument("--kills", type=int, default=1)
    ap.add_argument("--restarts", type=int, default=1)
    ap.add_argument("--fleet", type=int, default=6)
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--keep", action="store_true", help="keep the folder and the server's log")
    a = ap.parse_args()
    counts = [int(n) for n in a.desks.split(",")]
    table = []
    worst = 0
    for desks in counts:
        times = {}
        rc = run(a, desks, times)
        if rc == 77:
            return rc
        worst = max(worst, rc)
        table.append((desks, times))
    if len(counts) > 1:
        print("\n| action | desks | whole median / p95 (ms) | statements median / p95 (ms) |")
        print("|---|---|---|---|")
        for kind, name in TIMED:
            for desks, times in table:
                t = times.get(kind)
                if not t:
                    continue
                whole = [w for w, _ in t]
                alone = [s for _, s in t]
                print(f"| {name} | {desks} | {percentile(whole, 0.5):.1f} / {percentile(whole, 0.95):.1f} | "
                      f"{percentile(alone, 0.5):.1f} / {percentile(alone, 0.95):.1f} |")
        sys.stdout.flush()
    return worst


def run(a, desks, times_out):
    """One run of DESKS desks on a fresh server; the confirmation times of
    its logs go to times_out. The check's exit code, or 77 without a server."""
    rnd = random.Random(a.seed)
    print(f"seed {a.seed}: {desks} desks x {a.actions} actions, {a.kills} kills, "
          f"{a.restarts} server restarts, fleet of {a.fleet}", flush=True)

    work = tempfile.mkdtemp(prefix="multidesk-")
    os.chmod(work, 0o755)
    pg = os.path.join(work, "pg")
    started = subprocess.run(["bash", PGCLUSTER, "start", pg], capture_output=True, text=True)
    if started.returncode != 0:
        print("SKIP: no PostgreSQL server could be started: " + started.stderr.strip(), flush=True)
        shutil.rmtree(work, ignore_errors=True)
        return 77
    conninfo = started.stdout.strip().splitlines()[-1]
    procs = {}
    try:
        subprocess.run([a.driver, "layout", conninfo], check=True)
        logs, left, runs = {}, {}, {}
        for d in range(desks):
            root = os.path.join(work, f"desk{d}")
            subprocess.run([a.driver, "install", root, conninfo], check=True)
            logs[d] = os.path.join(work, f"desk{d}.log")
            left[d] = a.actions

        def start(d):
            runs[d] = runs.get(d, 0) + 1
            seed = a.seed * 1000 + d * 100 + runs[d]
            procs[d] = subprocess.Popen([a.driver, "run", os.path.join(work, f"desk{d}"), f"d{d}",
                                         str(left[d]), str(seed), logs[d], str(a.fleet)],
                                        stdout=subprocess.DEVNULL, stderr=open(logs[d] + ".err", "a"))
            procs[d].base = finished_actions(logs[d])

        for d in range(desks):
            start(d)
        total = desks * a.actions
        # Kills and restarts at random points of the run's progress.
        events = sorted([(rnd.uniform(0.05, 0.9), "kill") for _ in range(a.kills)]
                        + [(rnd.uniform(0.2, 0.8), "restart") for _ in range(a.restarts)])
        kills = restarts = 0
        while procs:
            done = sum(finished_actions(logs[d]) for d in logs)
            while events and done >= events[0][0] * total:
                _, what = events.pop(0)
                if what == "kill":
                    alive = [d for d, p in procs.items() if p.poll() is None]
                    if alive:
                        d = rnd.choice(alive)
                        time.sleep(rnd.uniform(0, 0.3))
                        procs[d].send_signal(signal.SIGKILL)
                        procs[d].wait()
                        kills += 1
                        left[d] -= finished_actions(logs[d]) - procs[d].base
                        if left[d] > 0:
                            start(d)
                        else:
                            del procs[d]
                else:
                    subprocess.run(["bash", PGCLUSTER, "restart", pg], check=True,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    restarts += 1
            for d, p in list(procs.items()):
                rc = p.poll()
                if rc is None:
                    continue
                del procs[d]
                if rc != 0:
                    with open(logs[d] + ".err", encoding="utf-8", errors="replace") as f:
                        print(f"desk {d} ended with {rc}: {f.read().strip()[-2000:]}", flush=True)
                    return 1
            time.sleep(0.1)
        print(f"kills {kills}, server restarts {restarts}", flush=True)
        check = subprocess.run([a.driver, "check", conninfo] + [logs[d] for d in sorted(logs)])
        times_out.update(confirmation_times([logs[d] for d in sorted(logs)]))
        return check.returncode
    finally:
        for p in procs.values():
            if p.poll() is None:
                p.kill()
                p.wait()
        if a.keep:
            print(f"kept {work}", flush=True)
            subprocess.run(["bash", PGCLUSTER, "stop", pg], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            subprocess.run(["bash", PGCLUSTER, "stop", pg], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
