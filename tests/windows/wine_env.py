#!/usr/bin/env python3
"""A throwaway Wine environment for the Windows tests.

  wine_env.py setup STATE [KEEPER]
                              start Xvfb, create a fresh WINEPREFIX, keep a
                              wineserver running for the whole test run, and
                              with KEEPER (desktop_keeper.exe) its desktop
  wine_env.py cleanup STATE   stop wineserver and Xvfb, remove the prefix
  wine_env.py run STATE [--dpi N] -- PROGRAM [ARGS...]
                              run a Windows program in that environment and
                              pass its exit status on; with --dpi, the
                              display's scale is N/96 for that run

STATE is a folder under the build tree; setup writes STATE/env.json. The
work itself is tests/support/vanto_test.py's.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from vanto_test import Failed, wine_cleanup, wine_run, wine_setup  # noqa: E402


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command, state = sys.argv[1], sys.argv[2]
    if command == "setup":
        try:
            wine_setup(state, keeper=sys.argv[3] if len(sys.argv) > 3 else None)
        except Failed as e:
            sys.exit(str(e))
    elif command == "cleanup":
        wine_cleanup(state)
    elif command == "run":
        argv = sys.argv[3:]
        dpi = None
        if len(argv) >= 2 and argv[0] == "--dpi":
            dpi, argv = int(argv[1]), argv[2:]
        if argv and argv[0] == "--":
            argv = argv[1:]
        sys.exit(wine_run(state, argv, dpi=dpi))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
