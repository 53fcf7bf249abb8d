#!/usr/bin/env python3
"""Runs a test preset's tests again and again while other work keeps every
core busy, and says how often each test failed: how a flake is found.

    tests/under_load.py [--preset dev] [--runs 5] [-L e2e] [-R regex] [--load N]

The preset must be built. Each run's output goes to build/<preset>/under-load/
(run-K.log, and the JUnit report ctest writes), so a failure's own output
stays there to read. The load is N processes spinning on the CPU (default:
one per core), started before the first run and stopped after the last.
"""
import argparse
import collections
import os
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)


def spin():
    """A process that keeps one core busy until it is killed."""
    return subprocess.Popen([sys.executable, "-c", "while True: pass"])


def outcomes(junit):
    """(test name, passed) for every test of a ctest JUnit report."""
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        failed = case.find("failure") is not None or case.get("status") in ("fail", "failed")
        skipped = case.find("skipped") is not None or case.get("status") in ("notrun", "disabled")
        if not skipped:
            yield case.get("name"), not failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--preset", default="dev")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("-L", dest="label", help="only tests with this CTest label")
    parser.add_argument("-R", dest="regex", help="only tests whose name matches")
    parser.add_argument("-j", dest="jobs", default="2", help="ctest's parallel jobs (default 2)")
    parser.add_argument("--load", type=int, default=os.cpu_count() or 2,
                        help="processes keeping a core busy each (default: one per core)")
    args = parser.parse_args()

    folder = os.path.join(TOP, "build", args.preset, "under-load")
    os.makedirs(folder, exist_ok=True)
    select = (["-L", args.label] if args.label else []) + (["-R", args.regex] if args.regex else [])
    failures = collections.Counter()
    seen = collections.Counter()
    # A stopped run stops its load and the ctest under way with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    load = [spin() for _ in range(args.load)]
    try:
        for k in range(1, args.runs + 1):
            junit = os.path.join(folder, "run-%d.xml" % k)
            log = os.path.join(folder, "run-%d.log" % k)
            started = time.monotonic()
            with open(log, "w") as out:
                subprocess.run(["ctest", "--preset", args.preset, "-j", args.jobs, "--output-junit", junit, *select],
                               cwd=TOP, stdout=out, stderr=subprocess.STDOUT)
            failed = []
            for name, passed in outcomes(junit):
                seen[name] += 1
                if not passed:
                    failures[name] += 1
                    failed.append(name)
            print("run %d of %d: %d tests, %d failed %s in %.0f s (%s)" % (
                k, args.runs, sum(1 for _ in outcomes(junit)), len(failed), failed or "", time.monotonic() - started,
                log), flush=True)
    finally:
        for p in load:
            p.kill()
            p.wait()
    print("\nunder a load of %d spinning processes, %d runs of preset %s:" % (args.load, args.runs, args.preset))
    for name in sorted(seen):
        if failures[name]:
            print("  %-50s failed %d of %d" % (name, failures[name], seen[name]))
    print("  %d tests, %d failure(s) in all" % (len(seen), sum(failures.values())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
