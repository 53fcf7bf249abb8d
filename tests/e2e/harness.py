#!/usr/bin/env python3
"""End-to-end checks of the Linux shell: the real executable in a real window
under Xvfb, against a real HTTP server on 127.0.0.1:3001 that this script
runs. Each scenario is one CTest test; e2e.cmake runs it inside a private
network namespace, so port 3001 and the X display are its own.

    harness.py <scenario> --app EXE [--local-app EXE] [--bad-app EXE]
               --xprobe EXE --pages DIR --icon ICO

scene.py holds what the scenarios stand on; scenarios/ holds them by area,
each a function named scenario_<name> (the CTest name is e2e_<name>, with
dashes for underscores).
"""
import argparse
import importlib
import os
import pkgutil
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..", "support")]
from scene import SANITIZER_REPORT, Scene  # noqa: E402
from vanto_test import Failed, check  # noqa: E402

# Scenarios that start no HTTP server.
WITHOUT_SERVER = ("no-display", "bad-dev-url")


def scenarios():
    """Every scenario_<name> function of the scenarios package, by name."""
    found = {}
    for module in pkgutil.iter_modules([os.path.join(here, "scenarios")]):
        loaded = importlib.import_module("scenarios." + module.name)
        for name, value in vars(loaded).items():
            if name.startswith("scenario_") and callable(value):
                found[name[len("scenario_"):].replace("_", "-")] = value
    return found


def main():
    table = scenarios()
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(table))
    parser.add_argument("--app", required=True)
    parser.add_argument("--local-app")
    parser.add_argument("--bad-app")
    parser.add_argument("--run-dev")
    parser.add_argument("--zoom-app")
    parser.add_argument("--xprobe", required=True)
    parser.add_argument("--dragsource")
    parser.add_argument("--system-python", default="/usr/bin/python3")
    parser.add_argument("--pages", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--failures", default=os.path.join(tempfile.gettempdir(), "vanto-e2e-failures"),
                        help="where a failed scenario leaves its screenshot")
    args = parser.parse_args()
    scene = Scene(args, server=args.scenario not in WITHOUT_SERVER, wayland=args.scenario.startswith("wayland-"))
    try:
        table[args.scenario](args, scene)
        for r in scene.runs:
            r.kill()
            check(not SANITIZER_REPORT.search(r.stderr()), "no sanitizer reported a finding")
    except Failed as failure:
        print("FAILED:", failure, flush=True)
        print("screenshot:", scene.screenshot(os.path.join(args.failures, args.scenario + ".png")), flush=True)
        for r in scene.runs:
            print("--- stderr of a run:\n" + r.stderr(), flush=True)
        return 1
    finally:
        scene.close()
    print("scenario %s passed" % args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
