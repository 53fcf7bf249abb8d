#!/usr/bin/env python3
"""The tests' X server (vanto_test.Xvfb) never resets: what a client that
has ended left on the display is still there for the next one. A server
that resets once its last client leaves drops every connection still being
set up, and a client started at that moment cannot open the display."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from vanto_test import Failed, Xvfb, check  # noqa: E402


def xprop(display, *argv):
    done = subprocess.run(["xprop", "-root", *argv], env={**os.environ, "DISPLAY": display}, capture_output=True,
                          text=True, timeout=30)
    if done.returncode != 0:
        raise Failed("xprop %s failed: %s" % (" ".join(argv), done.stderr.strip()))
    return done.stdout.strip()


def main():
    display = Xvfb()
    try:
        # xprop ends once it has set the property: the server has no client left.
        xprop(display.name, "-f", "VANTO_MARK", "8s", "-set", "VANTO_MARK", "kept")
        got = xprop(display.name, "VANTO_MARK")
        check(got == 'VANTO_MARK(STRING) = "kept"',
              "the root window keeps a property after the client that set it has ended (%s)" % got)
    except Failed as failure:
        print("FAILED:", failure)
        return 1
    finally:
        display.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
