"""What the project's Python tests and the launch benchmark share: the
project's settings, the checks, a private X display, the loopback HTTP server that plays the web
application on 127.0.0.1:3001, and the throwaway Wine environment the Windows
executable runs in.

Scripts import it after putting this folder on their path:

    sys.path.insert(0, os.path.join(<repository>, "tests", "support"))
    import vanto_test
"""
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

# The bridge's refusals, as a page sees them.
REFUSAL = "Command {} not allowed by ACL"
NOT_FOUND = "Command {} not found"

REPOSITORY = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


# ---------------------------------------------------------------- the project's settings

def app_settings():
    """config/app.json, the settings the application is built from."""
    with open(os.path.join(REPOSITORY, "config", "app.json")) as f:
        return json.load(f)


def app_version():
    """The application's version, as its settings give it."""
    return app_settings()["version"]


# ---------------------------------------------------------------- checks

class Failed(Exception):
    """A check did not hold; the test reports it and fails."""


def check(condition, message):
    """Fails with `message` unless `condition` holds; prints it otherwise."""
    if not condition:
        raise Failed(message)
    print("  ok:", message, flush=True)


def poll(predicate, timeout, step=0.05):
    """The first true value of predicate() within `timeout` seconds, or None."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value or None
        time.sleep(step)


def wait_for(predicate, timeout, what, step=0.05):
    """As poll(), but a timeout fails the test, naming what it waited for."""
    value = poll(predicate, timeout, step)
    if value is None:
        raise Failed("timed out waiting for " + what)
    return value


def kill_group(proc, sig=signal.SIGKILL):
    """Signals the process group a process started with start_new_session leads."""
    try:
        os.killpg(proc.pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


# ---------------------------------------------------------------- X display

def screenshot(display, path):
    """The whole of X display `display` saved at `path`; the path, or why
    there is none."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shot = subprocess.run(["import", "-display", display, "-window", "root", path],
                          capture_output=True, text=True, timeout=60)
    return path if shot.returncode == 0 else "none (%s)" % shot.stderr.strip()


class Xvfb:
    """A private X server on the first free display; `name` is its DISPLAY.

    It never resets. An X server resets when its last client disconnects,
    and the reset closes every connection still being set up: a program
    opening the display just as a short-lived client (xdotool, import) ends
    is refused, though the display is there a moment later. A session's
    server always has its window manager connected; this one has nobody
    else, and the tests start short-lived clients all the time."""

    def __init__(self, width=1920, height=1080, extra=(), log=None, new_session=False, timeout=30):
        read, write = os.pipe()
        out = log if log is not None else subprocess.DEVNULL
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
             "-noreset", *extra],
            pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=out, stderr=out, start_new_session=new_session)
        os.close(write)
        # The server writes its display number and a newline once it listens.
        number = b""
        deadline = time.monotonic() + timeout
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            self.proc.kill()
            self.proc.wait()
            raise Failed("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    @property
    def pid(self):
        return self.proc.pid

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


def xdotool(display_env, *argv, check_rc=False):
    """xdotool's output; `display_env` is the environment naming the display."""
    result = subprocess.run(["xdotool", *argv], env=display_env, capture_output=True, text=True, timeout=30)
    if check_rc and result.returncode != 0:
        raise Failed("xdotool %s failed: %s" % (" ".join(argv), result.stderr.strip()))
    return result.stdout.strip()


def window_titled(display_env, title, visible_only=False):
    """The first window whose whole title is `title`, or None."""
    argv = ["search"] + (["--onlyvisible"] if visible_only else []) + ["--name", "^%s$" % title]
    try:
        ids = xdotool(display_env, *argv).split()
    except subprocess.TimeoutExpired:
        # A search can stall while the display is busy (seen under load,
        # with Wine setting a window up): it has not seen the window yet.
        return None
    return ids[0] if ids else None


# ---------------------------------------------------------------- loopback HTTP server

WEB_APP_PORT = 3001


class Handler(http.server.BaseHTTPRequestHandler):
    """A quiet HTTP/1.1 handler; subclasses answer with reply()."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, headers=(), body=b""):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)


def serve_loopback(handler, port=WEB_APP_PORT):
    """An HTTP server on 127.0.0.1:`port`, a thread per connection, serving
    on a thread of its own until shutdown()."""
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    httpd.daemon_threads = True
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


# ---------------------------------------------------------------- Wine

def windows_path(path):
    """A host path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_state_file(state):
    return os.path.join(state, "env.json")


def wine_load(state):
    """The environment wine_setup() recorded in the folder `state`."""
    with open(wine_state_file(state)) as f:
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


# Wine's own programs by their full paths: `wine reg` (a name, no path)
# starts start.exe, which looks the name up and starts the program through
# ShellExecuteEx, and that now and then fails on a busy machine ("ShellExecuteEx
# failed: Internal error"); a path is run as it is.
WINE_REG = "C:\\windows\\system32\\reg.exe"
WINE_REGEDIT = "C:\\windows\\regedit.exe"
WINE_BOOT = "C:\\windows\\system32\\wineboot.exe"


def wine_reg(env, *argv, check_rc=True):
    """`wine reg ...` in the environment `env`; its output as text."""
    return subprocess.run(["wine", WINE_REG, *argv], env=env, check=check_rc, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=120)


def wine_setup(state, keeper=None):
    """A private Xvfb, a fresh prefix under `state` and a wineserver that
    stays for the whole test run; recorded in state/env.json. With `keeper`
    (desktop_keeper.exe), the prefix's desktop stays up as long."""
    wine_cleanup(state, quiet=True)
    os.makedirs(state, exist_ok=True)
    prefix = os.path.join(state, "prefix")
    with open(os.path.join(state, "xvfb.log"), "wb") as log:
        display = Xvfb(2560, 1600, log=log, new_session=True)
    env_state = {"prefix": prefix, "display": display.name, "xvfb_pid": display.pid}
    with open(wine_state_file(state), "w") as f:
        json.dump(env_state, f)

    env = wine_environ(env_state)
    # A persistent server keeps the prefix warm between the tests; it needs
    # the prefix folder to exist, and wine fills an empty one.
    os.makedirs(prefix, exist_ok=True)
    # Nothing started here may hold the test's output pipes open, or the
    # test runner would wait for the server to end.
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-k"], env=env, timeout=60, **quiet)
    subprocess.run(["wineserver", "-p"], env=env, check=True, timeout=60, **quiet)
    subprocess.run(["wine", WINE_BOOT, "-i"], env=env, timeout=300, **quiet)
    if not os.path.isdir(os.path.join(prefix, "drive_c", "windows")):
        raise Failed("the Wine prefix was not created")
    if keeper:
        ready = os.path.join(state, "desktop-ready")
        keeping = subprocess.Popen(["wine", keeper, windows_path(ready)], env=env, start_new_session=True, **quiet)
        wait_for(lambda: os.path.exists(ready) or keeping.poll() is not None, 120, "the desktop keeper's ready file")
        if not os.path.exists(ready):
            raise Failed("the desktop keeper ended with status %s" % keeping.returncode)
    print(f"Wine prefix {prefix} on display {env_state['display']}")


def wine_cleanup(state, quiet=False):
    """Stops the wineserver and the Xvfb of wine_setup(), removes the prefix."""
    if not os.path.exists(wine_state_file(state)):
        return
    env_state = wine_load(state)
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
    os.remove(wine_state_file(state))
    if not quiet:
        print("Wine environment removed")


def wine_regedit(env, reg_file):
    """Imports the .reg file `reg_file` silently with `wine regedit`."""
    done = subprocess.run(["wine", WINE_REGEDIT, "/S", windows_path(reg_file)], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)
    if done.returncode != 0:
        raise Failed("wine regedit /S %s ended with status %d: %s %s" % (
            reg_file, done.returncode, done.stdout.decode(errors="replace")[-2000:],
            done.stderr.decode(errors="replace")[-2000:]))
    return done


def wine_set_dpi(env_state, dpi):
    """The display's scale for the programs started next: dpi / 96."""
    wine_reg(wine_environ(env_state), "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
             "/d", str(dpi), "/f")


def wine_run(state, argv, timeout=300, dpi=None):
    """Runs a Windows program in the environment of `state`; its exit status,
    or 124 when it outlives `timeout`. With `dpi`, at that scale for this run."""
    env_state = wine_load(state)
    extra = {}
    if dpi:
        wine_set_dpi(env_state, dpi)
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
            wine_set_dpi(env_state, 96)
