#!/usr/bin/env python3
"""A throwaway Wine environment for the Windows tests.

  wine_env.py setup STATE     start Xvfb, create a fresh WINEPREFIX, keep a
                              wineserver running for the whole test run
  wine_env.py cleanup STATE   stop wineserver and Xvfb, remove the prefix
  wine_env.py run STATE [--dpi N] -- PROGRAM [ARGS...]
                              run a Windows program in that environment and
                              pass its exit status on; with --dpi, the
                              display's scale is N/96 for that run

STATE is a folder under the build tree; setup writes STATE/env.json.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import time


def state_file(state):
    return os.path.join(state, "env.json")


def load(state):
    with open(state_file(state)) as f:
        return json.load(f)


def wine_environ(env_state, extra=None):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": env_state["prefix"],
        "DISPLAY": env_state["display"],
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",  # no Mono/Gecko install prompts
    })
    # Nothing from the host's own runtime settings may leak in.
    for name in list(env):
        if name.startswith("WEBVIEW2_"):
            del env[name]
    if extra:
        env.update(extra)
    return env


def kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def setup(state):
    cleanup(state, quiet=True)
    os.makedirs(state, exist_ok=True)
    prefix = os.path.join(state, "prefix")
    log = open(os.path.join(state, "xvfb.log"), "wb")
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "2560x1600x24", "-nolisten", "tcp"],
        stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_fd,), start_new_session=True)
    os.close(write_fd)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    if not number.strip():
        kill_group(xvfb)
        sys.exit("Xvfb did not report a display")
    env_state = {"prefix": prefix, "display": ":" + number.decode().strip(), "xvfb_pid": xvfb.pid}
    with open(state_file(state), "w") as f:
        json.dump(env_state, f)

    env = wine_environ(env_state)
    # A persistent server keeps the prefix warm between the tests; it needs
    # the prefix folder to exist, and wine fills an empty one.
    os.makedirs(prefix, exist_ok=True)
    subprocess.run(["wineserver", "-k"], env=env, timeout=60, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    # Nothing started here may hold the test's output pipes open, or the
    # test runner would wait for the server to end.
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], env=env, check=True, timeout=60, **quiet)
    subprocess.run(["wine", "wineboot", "-i"], env=env, timeout=300, **quiet)
    if not os.path.isdir(os.path.join(prefix, "drive_c", "windows")):
        sys.exit("the Wine prefix was not created")
    print(f"Wine prefix {prefix} on display {env_state['display']}")


def cleanup(state, quiet=False):
    if not os.path.exists(state_file(state)):
        return
    env_state = load(state)
    try:
        subprocess.run(["wineserver", "-k"], env=wine_environ(env_state), timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(env_state["xvfb_pid"], signal.SIGTERM)
    except (ProcessLookupError, PermissionError):
        pass
    shutil.rmtree(env_state["prefix"], ignore_errors=True)
    os.remove(state_file(state))
    if not quiet:
        print("Wine environment removed")


DESKTOP_KEY = "HKCU\\Control Panel\\Desktop"


def set_dpi(env_state, dpi):
    args = ["wine", "reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"]
    subprocess.run(args, env=wine_environ(env_state), check=True, timeout=120,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(state, argv, timeout=300, dpi=None):
    env_state = load(state)
    extra = {}
    if dpi:
        set_dpi(env_state, dpi)
        extra["VANTO_EXPECT_DPI"] = str(dpi)
    try:
        proc = subprocess.Popen(["wine"] + argv, env=wine_environ(env_state, extra), start_new_session=True)
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            kill_group(proc)
            print(f"timed out after {timeout} s", file=sys.stderr)
            return 124
    finally:
        if dpi:
            set_dpi(env_state, 96)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command, state = sys.argv[1], sys.argv[2]
    if command == "setup":
        setup(state)
    elif command == "cleanup":
        cleanup(state)
    elif command == "run":
        argv = sys.argv[3:]
        dpi = None
        if len(argv) >= 2 and argv[0] == "--dpi":
            dpi, argv = int(argv[1]), argv[2:]
        if argv and argv[0] == "--":
            argv = argv[1:]
        sys.exit(run(state, argv, dpi=dpi))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
