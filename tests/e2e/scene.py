"""What every end-to-end scenario stands on: the loopback HTTP server on
127.0.0.1:3001, the client run with a private HOME, the X display and the
keys and clicks a person would use."""
import json
import os
import queue
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.parse
from vanto_test import (Failed, Handler as QuietHandler, Xvfb, check, screenshot, serve_loopback, wait_for,
                        window_titled)


NAVY = (0x08, 0x19, 0x2D)


SCREEN = (1920, 1080)

# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer write
# when they find something (the sanitize preset builds the client with them).


SANITIZER_REPORT = re.compile(r"==\d+==ERROR: \w+Sanitizer|: runtime error: ")


class Server:
    """127.0.0.1:3001. Routes map a path to (status, headers, body); a route
    may be held back until release() is called."""

    def __init__(self, pages):
        self.pages = pages
        self.routes = {}
        self.requests = []  # (path, headers) in arrival order
        self.reports = queue.Queue()
        self.skipped = []  # reports that came before the one waited for
        self.hold = threading.Event()
        self.hold.set()
        self.lock = threading.Lock()
        self.connections = set()  # open ones, kept alive between requests
        server = self

        class Handler(QuietHandler):
            def setup(self):
                super().setup()
                with server.lock:
                    server.connections.add(self.connection)

            def finish(self):
                with server.lock:
                    server.connections.discard(self.connection)
                super().finish()

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                with server.lock:
                    server.requests.append((path, dict(self.headers)))
                if path == "/":
                    server.hold.wait(120)
                route = server.routes.get(path)
                if route is None:
                    self.reply(404)
                elif callable(route):
                    route(self)
                else:
                    self.reply(*route)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if urllib.parse.urlsplit(self.path).path == "/report":
                    server.reports.put(json.loads(body))
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

        self.file("/report.js", os.path.join(pages, "report.js"), "text/javascript")
        self.httpd = serve_loopback(Handler)

    def serves(self):
        return self.httpd is not None

    def page(self, path, name, headers=()):
        with open(os.path.join(self.pages, name), "rb") as f:
            body = f.read()
        self.routes[path] = (200, [("Content-Type", "text/html; charset=utf-8"), *headers], body)

    def file(self, path, filename, content_type):
        with open(filename, "rb") as f:
            self.routes[path] = (200, [("Content-Type", content_type)], f.read())

    def count(self, path):
        with self.lock:
            return sum(1 for p, _ in self.requests if p == path)

    def report(self, kind, timeout=60):
        """The data of the page's next report of `kind`. Reports of other
        kinds that come first are kept for the calls that want them: two
        fetches from a page may arrive in either order."""
        for i, message in enumerate(self.skipped):
            if message.get("kind") == kind:
                return self.skipped.pop(i).get("data")
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failed("no report " + kind + " from the page within %d s" % timeout)
            try:
                message = self.reports.get(timeout=left)
            except queue.Empty:
                continue
            if message.get("kind") == kind:
                return message.get("data")
            self.skipped.append(message)

    def next_report(self, kind):
        """The first report of `kind` that has arrived already, or None;
        reports of other kinds that arrived before it are dropped."""
        while True:
            try:
                message = self.reports.get_nowait()
            except queue.Empty:
                return None
            if message.get("kind") == kind:
                return message.get("data")

    def close(self):
        """Stops listening and ends every open connection: the address is
        gone, as when the web application stops."""
        self.hold.set()
        self.httpd.shutdown()
        self.httpd.server_close()
        with self.lock:
            for connection in list(self.connections):
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


class Run:
    """The executable with a private HOME and XDG folders, and the given
    session bus or none. `display` is an X display's name, a Weston (the
    client then runs on GTK's Wayland backend, with no X server) or None.
    The accessibility bridge is off unless `accessibility` asks for it."""

    def __init__(self, exe, home, display, argv=("--ignored", "arguments"), bus=None, accessibility=False,
                 extra_env=None):
        self.home = home
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND", "DBUS_SESSION_BUS_ADDRESS", "DESKTOP_STARTUP_ID"))}
        if bus is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        if not accessibility:
            env["NO_AT_BRIDGE"] = "1"
        elif "ASAN_OPTIONS" in env:
            # The toolkit's accessibility bridge keeps its D-Bus connection's
            # memory until the process ends, and the system libraries' stacks
            # come cut short, so no suppression can name it: this run's
            # leaks go unchecked (every other run's are).
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        env.pop("DISPLAY", None)
        if isinstance(display, Weston):
            env.update(GDK_BACKEND="wayland", WAYLAND_DISPLAY=display.name, XDG_RUNTIME_DIR=display.runtime)
        else:
            env["GDK_BACKEND"] = "x11"
            if display is not None:
                env["DISPLAY"] = display
        env.update(extra_env or {})
        self.stderr_path = os.path.join(home, "stderr-%d.txt" % time.monotonic_ns())
        self.stderr_file = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([exe, *argv], env=env, stdout=subprocess.DEVNULL, stderr=self.stderr_file)

    def stderr(self):
        self.stderr_file.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failed("the process did not end within %ss" % timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def x(display, *argv, check_rc=True):
    result = subprocess.run(argv, env={**os.environ, "DISPLAY": display}, capture_output=True, text=True, timeout=30)
    if check_rc and result.returncode != 0:
        raise Failed("%s failed: %s" % (argv[0], result.stderr.strip()))
    return result.stdout


def frame(display, window):
    """(left, top, width, height) of `window`'s inside, on the screen."""
    info = x(display, "xwininfo", "-id", window)
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def record_default_handler(home, schemes):
    """Makes a recording program the user's default for the addresses of
    `schemes`; returns the file it writes each address it gets to."""
    record = os.path.join(home, "opened.txt")
    handler = os.path.join(home, "record-open")
    with open(handler, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> %s\n" % record)
    os.chmod(handler, 0o755)
    apps = os.path.join(home, "data", "applications")
    os.makedirs(apps)
    types = ["x-scheme-handler/" + scheme for scheme in schemes]
    with open(os.path.join(apps, "record-open.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Record open\nExec=%s %%u\nMimeType=%s;\n"
                % (handler, ";".join(types)))
    os.makedirs(os.path.join(home, "config"))
    with open(os.path.join(home, "config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n" + "".join("%s=record-open.desktop\n" % t for t in types))
    return record


def find_window(display, title="VANTO AI", timeout=60):
    env = {**os.environ, "DISPLAY": display}
    return wait_for(lambda: window_titled(env, title, visible_only=True), timeout, "the window titled " + title)


def close_window(args, display, run):
    window = find_window(display)
    x(display, args.xprobe, "close", window)
    status = run.wait(60)
    check(status == 0, "closing the window ends the process with status 0 (got %s)" % status)


def pixel(display, px, py):
    out = subprocess.run(["import", "-display", display, "-window", "root", "-crop", "1x1+%d+%d" % (px, py),
                          "-depth", "8", "rgb:-"], capture_output=True, timeout=30).stdout
    return tuple(out[:3])


class Weston:
    """Weston's headless backend: a Wayland session with no X server, no
    screen and no input device. `name` is its WAYLAND_DISPLAY, in its own
    XDG_RUNTIME_DIR."""

    def __init__(self, log_folder):
        self.runtime = tempfile.mkdtemp(prefix="vanto-wayland-")  # 0700, as the runtime folder must be
        self.name = "wayland-vanto"
        self.log = os.path.join(log_folder, "weston.log")
        self.proc = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + self.name, "--idle-time=0",
             "--width=%d" % SCREEN[0], "--height=%d" % SCREEN[1], "--log=" + self.log],
            env={**{k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")},
                 "XDG_RUNTIME_DIR": self.runtime},
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Weston takes its socket's lock, binds it and listens in one step.
        socket_path = os.path.join(self.runtime, self.name)
        wait_for(lambda: os.path.exists(socket_path) or self.proc.poll() is not None, 30, "weston's socket")
        if self.proc.poll() is not None:
            raise Failed("weston ended with status %s" % self.proc.returncode)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        shutil.rmtree(self.runtime, ignore_errors=True)


class Scene:
    """A server, a private HOME and a session to show windows in: Xvfb, or
    with `wayland` Weston's headless backend (then `display` is the Weston)."""

    def __init__(self, args, server=True, wayland=False):
        self.args = args
        self.home = tempfile.mkdtemp(prefix="vanto-e2e-")
        self.display = Weston(self.home) if wayland else Xvfb(*SCREEN)
        self.server = Server(args.pages) if server else None
        self.runs = []

    def run(self, exe=None, display=True, argv=("--ignored", "arguments"), bus=None, accessibility=False,
            extra_env=None):
        shown = self.display if isinstance(self.display, Weston) else self.display.name
        r = Run(exe or self.args.app, self.home, shown if display else None, argv, bus, accessibility, extra_env)
        self.runs.append(r)
        return r

    def screenshot(self, path):
        """The whole display saved at `path`; the path, or why there is none."""
        return screenshot(self.display.name, path)

    def close(self):
        for r in self.runs:
            r.kill()
        if self.server:
            self.server.close()
        self.display.close()
        shutil.rmtree(self.home, ignore_errors=True)


def press(display, window, *keys):
    x(display, "xdotool", "windowfocus", "--sync", window)
    x(display, "xdotool", "key", "--clearmodifiers", *keys)


def click(display, window, at=(640, 420), button="1"):
    x(display, "xdotool", "mousemove", "--window", window, str(at[0]), str(at[1]))
    x(display, "xdotool", "click", button)


def descendants(pid):
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                for child in f.read().split():
                    found += [int(child)] + descendants(int(child))
    except OSError:
        pass
    return found


def kill_9(run):
    """SIGKILL to the client; returns once it has ended. Its engine's
    processes may still be writing what they hold: the next launch is the
    client's to hold back until they have ended, as for a user's."""
    run.proc.kill()
    run.proc.wait()


class SessionBus:
    """A private D-Bus session bus. What it starts on demand (the
    accessibility bus and its registry, say) ends with it."""

    def __init__(self):
        # What it starts keeps its files in a home of its own: the
        # accessibility bus's socket, say, which another scenario running
        # beside this one would otherwise replace.
        self.home = tempfile.mkdtemp(prefix="vanto-bus-")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.home)
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            raise Failed("dbus-daemon did not start")

    def close(self):
        started = descendants(self.proc.pid)
        self.proc.terminate()
        self.proc.wait(10)
        for pid in started:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.home, ignore_errors=True)


def visible_windows(display, title="VANTO AI"):
    out = x(display, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % title, check_rc=False)
    return out.split()


def focused_window(display):
    return int(x(display, "xdotool", "getwindowfocus").strip())


class Watcher:
    """The top-level windows mapped and unmapped on a display, as xprobe
    watch prints them ("map <id>", "unmap <id>")."""

    def __init__(self, xprobe, display):
        self.xprobe, self.display = xprobe, display
        self.proc = subprocess.Popen([xprobe, "watch"], env={**os.environ, "DISPLAY": display},
                                     stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=lambda: [self.lines.put(line.strip()) for line in self.proc.stdout],
                         daemon=True).start()
        check(self.next(10) == "ready", "xprobe watching the display")

    def next(self, timeout):
        """The next line, or None when none comes within `timeout` seconds."""
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def until(self, line, timeout=30):
        """Every line before `line`, once `line` has come."""
        seen = []
        deadline = time.monotonic() + timeout
        while True:
            got = self.next(max(0, deadline - time.monotonic()))
            if got is None:
                raise Failed("xprobe watch did not print %r (saw %s)" % (line, seen))
            if got == line:
                return seen
            seen.append(got)

    def settled(self):
        """Every line printed so far: a window of our own is mapped, and the
        lines before its map are all the display has done up to now."""
        marker = x(self.display, self.xprobe, "mark").strip()
        seen = self.until("map " + marker)
        # It goes with the xprobe that made it.
        return seen + self.until("unmap " + marker)

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
