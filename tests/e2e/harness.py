#!/usr/bin/env python3
"""End-to-end checks of the Linux shell: the real executable in a real window
under Xvfb, against a real HTTP server on 127.0.0.1:3001 that this script
runs. Each scenario is one CTest test; e2e.cmake runs it inside a private
network namespace, so port 3001 and the X display are its own.

    harness.py <scenario> --app EXE [--local-app EXE] [--bad-app EXE]
               --xprobe EXE --pages DIR --icon ICO
"""
import argparse
import json
import os
import queue
import re
import signal
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from vanto_test import (NOT_FOUND, REFUSAL, Failed, Handler as QuietHandler, Xvfb, app_version,  # noqa: E402
                        check, serve_loopback, wait_for, window_titled)

NAVY = (0x08, 0x19, 0x2D)
SCREEN = (1920, 1080)

# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer write
# when they find something (the sanitize preset builds the client with them).
SANITIZER_REPORT = re.compile(r"==\d+==ERROR: \w+Sanitizer|: runtime error: ")


# ---------------------------------------------------------------- HTTP server

class Server:
    """127.0.0.1:3001. Routes map a path to (status, headers, body); a route
    may be held back until release() is called."""

    def __init__(self, pages):
        self.pages = pages
        self.routes = {}
        self.requests = []  # (path, headers) in arrival order
        self.reports = queue.Queue()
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
                    server.hold.wait(30)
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

    def report(self, kind, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failed("no report " + kind + " from the page")
            try:
                message = self.reports.get(timeout=left)
            except queue.Empty:
                continue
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


# ---------------------------------------------------------------- X display and the app

class Run:
    """The executable with a private HOME and XDG folders, and the given
    session bus or none."""

    def __init__(self, exe, home, display, argv=("--ignored", "arguments"), bus=None):
        self.home = home
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND", "DBUS_SESSION_BUS_ADDRESS"))}
        if bus is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        if display is None:
            env.pop("DISPLAY", None)
        else:
            env["DISPLAY"] = display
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


def find_window(display, title="VANTO AI", timeout=30):
    env = {**os.environ, "DISPLAY": display}
    return wait_for(lambda: window_titled(env, title, visible_only=True), timeout, "the window titled " + title)


def close_window(args, display, run):
    window = find_window(display)
    x(display, args.xprobe, "close", window)
    status = run.wait(30)
    check(status == 0, "closing the window ends the process with status 0 (got %s)" % status)


def pixel(display, px, py):
    out = subprocess.run(["import", "-display", display, "-window", "root", "-crop", "1x1+%d+%d" % (px, py),
                          "-depth", "8", "rgb:-"], capture_output=True, timeout=30).stdout
    return tuple(out[:3])


class Scene:
    def __init__(self, args, server=True):
        self.args = args
        self.home = tempfile.mkdtemp(prefix="vanto-e2e-")
        self.display = Xvfb(*SCREEN)
        self.server = Server(args.pages) if server else None
        self.runs = []

    def run(self, exe=None, display=True, argv=("--ignored", "arguments"), bus=None):
        r = Run(exe or self.args.app, self.home, self.display.name if display else None, argv, bus)
        self.runs.append(r)
        return r

    def close(self):
        for r in self.runs:
            r.kill()
        if self.server:
            self.server.close()
        self.display.close()
        shutil.rmtree(self.home, ignore_errors=True)


# ---------------------------------------------------------------- scenarios

def scenario_launch(args, scene):
    """Loader page while the server holds its answer; the window as defined;
    the web application at history length 1; going back stays there."""
    server = scene.server
    server.page("/", "history.html")
    server.hold.clear()
    run = scene.run()
    wait_for(lambda: server.count("/") >= 1, 60, "the request for / after launch")
    window = find_window(scene.display.name)

    info = x(scene.display.name, "xwininfo", "-id", window)
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    width, height = int(fields["Width"]), int(fields["Height"])
    left, top = int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])
    check((width, height) == (1280, 840), "inner size 1280 x 840 (got %d x %d)" % (width, height))
    check((left, top) == ((SCREEN[0] - 1280) // 2, (SCREEN[1] - 840) // 2),
          "centred on the screen (at %d,%d)" % (left, top))

    # While the server holds "/", the loader page shows: navy, away from the text.
    seen = []
    def navy():
        seen.append(pixel(scene.display.name, left + 20, top + 20))
        return seen[-1] == NAVY
    try:
        wait_for(navy, 20, "the loader page's navy background")
    except Failed:
        raise Failed("timed out waiting for the loader page's navy background; the window showed %s there"
                     % sorted(set(seen), key=seen.index))
    check(pixel(scene.display.name, left + width - 20, top + height - 20) == NAVY,
          "the loader page fills the window in #08192D")

    hints = x(scene.display.name, "xprop", "-id", window, "WM_NORMAL_HINTS")
    check("program specified minimum size: 900 by 600" in hints, "minimum size 900 x 600 in the size hints")
    name = x(scene.display.name, "xprop", "-id", window, "_NET_WM_NAME")
    check('"VANTO AI"' in name, "title VANTO AI")
    check_icon(args, scene.display.name, window)

    server.hold.set()
    page = server.report("history")
    check(page["historyLength"] == 1, "the web application sees history.length 1 (got %s)" % page["historyLength"])
    check(page["href"] == "http://localhost:3001/", "the web application is at http://localhost:3001/")
    check(page["shellNames"] == ["__SHELL_INTERNALS__"],
          "the page's window holds __SHELL_INTERNALS__ and nothing else of the shell (%s)" % page["shellNames"])
    check(page["webkit"] == "undefined", "the message channel is not reachable from the page")
    server.report("stayed", timeout=20)
    check(server.count("/") == 1, "going back never shows the loader page again (/ requested %d times)"
          % server.count("/"))
    close_window(args, scene.display.name, run)


def check_icon(args, display, window):
    out = x(display, "xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON")
    values = [int(v.strip()) for v in out.split("=", 1)[1].replace("\n", " ").split(",") if v.strip()]
    check(values[:2] == [32, 32], "a 32 x 32 window icon")
    raw = subprocess.run(["convert", args.icon + "[0]", "-depth", "8", "rgba:-"], capture_output=True,
                         timeout=30).stdout
    check(len(raw) == 4096, "icon.ico's first image is 32 x 32")
    expected = []
    for i in range(0, 4096, 4):
        r, g, b, a = raw[i:i + 4]
        expected.append((a << 24) | (r << 16) | (g << 8) | b)
    check(values[2:2 + 1024] == expected, "the window icon's pixels are icon.ico's first image")


def scenario_refused(args, scene):
    """Every command the web application asks for is refused by name."""
    server = scene.server
    server.page("/", "refusals.html")
    server.file("/granted-keys.json", os.path.join(args.pages, "..", "granted-keys.json"), "application/json")
    run = scene.run()
    results = server.report("refusals", timeout=60)
    keys = json.load(open(os.path.join(args.pages, "..", "granted-keys.json")))
    extra = ["greet", "plugin:window|close", "plugin:log|log", "plugin:window|set_title",
             "plugin:webview|create_webview_window"]
    check(len(results) == len(keys) + len(extra), "one answer per request (%d)" % len(results))
    wrong = [r for r in results if r["outcome"] != "rejected" or r["value"] != REFUSAL.format(r["key"])]
    check(not wrong, "every request from the web application, the 92 granted keys among them, is refused "
          "with the refusal text naming its key (wrong: %s)" % wrong[:3])
    version = next(r for r in results if r["key"] == "plugin:app|version")
    check(version["value"] == "Command plugin:app|version not allowed by ACL", "plugin:app|version refused")
    close_window(args, scene.display.name, run)


def scenario_local(args, scene):
    """A local page of "main" is admitted; frames inside it are not."""
    server = scene.server
    server.page("/frame", "frame.html")
    run = scene.run(args.local_app)
    results = {r["name"]: r for r in server.report("local", timeout=60)}
    data_home = os.path.join(scene.home, "data")
    expect = {
        "app version": ("resolved", app_version()),
        "app name": ("resolved", "VANTO AI"),
        "app zelmo_version": ("resolved", "0.1.0"),
        "app identifier": ("resolved", "ai.vanto.desktop"),
        "app bundle_type": ("resolved", None),
        "window title": ("resolved", "VANTO AI"),
        "window inner_size": ("resolved", {"width": 1280, "height": 840}),
        "window scale_factor": ("resolved", 1),
        "window is_resizable": ("resolved", True),
        "window is_maximized": ("resolved", False),
        "window theme": ("resolved", "light"),
        "window get_all_windows": ("resolved", ["main"]),
        "path join": ("resolved", "/a/c/d"),
        "path normalize": ("resolved", "/a/c"),
        "path dirname": ("resolved", "/a/b"),
        "path basename": ("resolved", "c.txt"),
        "path extname": ("resolved", ".txt"),
        "path is_absolute": ("resolved", True),
        "path AppData": ("resolved", os.path.join(data_home, "ai.vanto.desktop")),
        "path AppCache": ("resolved", os.path.join(scene.home, "cache", "ai.vanto.desktop")),
        "path bad args": ("rejected", "invalid args `path` for command `normalize`: expected a string"),
        "event round trip": ("resolved", {"event": "ping", "payload": {"n": 7}}),
        "window close": ("rejected", REFUSAL.format("plugin:window|close")),
        "log": ("rejected", REFUSAL.format("plugin:log|log")),
        "app command": ("rejected", NOT_FOUND.format("greet")),
        "granted without handler": ("rejected", NOT_FOUND.format("new")),
        "same-origin frame": ("rejected", REFUSAL.format("plugin:app|version")),
        "remote frame": ("rejected", REFUSAL.format("plugin:app|version")),
    }
    for name, (outcome, value) in expect.items():
        got = results.get(name)
        check(got is not None and got["outcome"] == outcome and got["value"] == value,
              "%s: %s %r (got %r)" % (name, outcome, value, got))
    monitor = results["window current_monitor"]["value"]
    check(monitor["size"] == {"width": SCREEN[0], "height": SCREEN[1]}, "current_monitor is the whole screen")
    check(os.path.isdir(os.path.join(data_home, "ai.vanto.desktop")), "the engine's data folder exists")
    check(os.path.isdir(os.path.join(scene.home, "cache", "ai.vanto.desktop")), "the engine's cache folder exists")
    close_window(args, scene.display.name, run)


MALFORMED = "Malformed bridge message: "
TOO_LARGE = MALFORMED + "message too large"
UNREACHABLE = "the shell is not reachable from this document"


def scenario_settle(args, scene):
    """Requests the shell cannot read, oversize requests and reopened
    documents: every invoke settles, with its own answer or an error."""
    server = scene.server
    server.page("/", "settle.html")
    server.routes["/blank"] = (200, [("Content-Type", "text/html")], b"<!doctype html><p>frame</p>")
    run = scene.run()
    results = {r["name"]: r for r in server.report("settle", timeout=120)}
    lone = MALFORMED + "a lone UTF-16 surrogate in the text"
    expect = {
        "lone low surrogate in args": ("rejected", lone),
        "lone high surrogate in the command": ("rejected", lone),
        "surrogate pair": ("rejected", REFUSAL.format("plugin:app|version")),
        "16 MiB of ASCII": ("rejected", TOO_LARGE),
        "12 MiB as 2-byte characters": ("rejected", REFUSAL.format("plugin:app|version")),
        "18 MiB as 3-byte characters": ("rejected", TOO_LARGE),
        "args not an object": ("rejected", MALFORMED + "args is not an object"),
        "command not a text": ("rejected", MALFORMED + "no command"),
        "frame: sent before its parent reopened it": ("rejected", REFUSAL.format("plugin:app|version")),
        "frame: sent after its parent reopened it": ("rejected", REFUSAL.format("plugin:app|name")),
        "self: sent before it reopened": ("rejected", REFUSAL.format("plugin:app|version")),
        "self: sent after it reopened": ("rejected", REFUSAL.format("plugin:app|identifier")),
    }
    for name, (outcome, value) in expect.items():
        got = results.get(name)
        check(got is not None and got["outcome"] == outcome and got["value"] == value,
              "%s: %s %r (got %r)" % (name, outcome, value, got))
    for name in ("args with a BigInt", "cyclic args"):
        got = results[name]
        check(got["outcome"] == "rejected" and got["value"], "%s: rejected at once (%r)" % (name, got))
    during = results["self: sent while reopened"]
    check(during["outcome"] == "rejected" and during["value"] in (UNREACHABLE, REFUSAL.format("plugin:app|name")),
          "a call made while the document reopens is answered or fails at once (%r)" % during)
    check(all(r["ms"] < 2000 for name, r in results.items() if r["value"] in (TOO_LARGE, UNREACHABLE)),
          "oversize requests and unreachable calls fail without waiting for the shell")
    close_window(args, scene.display.name, run)


class Resetter:
    """127.0.0.1:3001 accepting connections and resetting them at once: the
    web application's address fails at the network level. Records when each
    connection came."""

    def __init__(self):
        self.times = []
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 3001))
        self.sock.listen(16)
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.times.append(time.monotonic())
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.close()

    def close(self):
        self.sock.shutdown(socket.SHUT_RDWR)
        self.sock.close()
        self.thread.join(5)


def press(display, window, *keys):
    x(display, "xdotool", "windowfocus", "--sync", window)
    x(display, "xdotool", "key", "--clearmodifiers", *keys)


def click(display, window, at=(640, 420), button="1"):
    x(display, "xdotool", "mousemove", "--window", window, str(at[0]), str(at[1]))
    x(display, "xdotool", "click", button)


def scenario_offline(args, scene):
    """Nothing answers: the offline page, navy, retrying on a growing
    interval; F5 tries at once; a server that comes up replaces it with the
    web application at history length 1; it goes away, F5 shows the offline
    page again, and it comes back."""
    scene.server.close()
    scene.server = None
    resetter = Resetter()
    run = scene.run()
    window = find_window(scene.display.name)
    info = x(scene.display.name, "xwininfo", "-id", window)
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    left, top = int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])
    wait_for(lambda: len(resetter.times) >= 4, 40, "four attempts on the web application's address")
    check(run.proc.poll() is None, "the process stays up while the web application cannot be reached")
    gaps = [round(b - a, 1) for a, b in zip(resetter.times, resetter.times[1:])]
    # Each wait is the countdown plus the time to show the page and fail again.
    check(all(0.9 * n <= gap <= n + 2.5 for n, gap in zip((1, 2, 4), gaps)) and gaps[0] < gaps[1] < gaps[2],
          "the attempts come about 1 s, 2 s and 4 s apart (%s)" % gaps)
    check(pixel(scene.display.name, left + 20, top + 20) == NAVY, "the offline page is navy like the loader page")
    # The next attempt is 8 s away: F5 and Ctrl+R try at once.
    before = len(resetter.times)
    press(scene.display.name, window, "F5")
    wait_for(lambda: len(resetter.times) > before, 3, "an attempt right after F5")
    before = len(resetter.times)
    press(scene.display.name, window, "ctrl+r")
    wait_for(lambda: len(resetter.times) > before, 3, "an attempt right after Ctrl+R")
    # The Retry button has the focus; Return presses it.
    before = len(resetter.times)
    press(scene.display.name, window, "Return")
    wait_for(lambda: len(resetter.times) > before, 3, "an attempt right after pressing Retry")
    check(run.proc.poll() is None and not "Could not connect" in run.stderr(), "still running, no engine error")

    resetter.close()
    server = Server(args.pages)
    scene.server = server
    server.page("/", "history.html")
    page = server.report("history", timeout=40)
    check(page["historyLength"] == 1, "the web application replaces the offline page at history length 1 (got %s)"
          % page["historyLength"])
    check(page["href"] == "http://localhost:3001/", "the web application is at http://localhost:3001/")
    server.report("stayed", timeout=20)

    # It goes away; reloading finds nothing and shows the offline page, whose
    # first attempt comes a second later.
    server.close()
    scene.server = None
    press(scene.display.name, window, "F5")
    time.sleep(1.5)
    server = Server(args.pages)
    scene.server = server
    server.page("/", "history.html")
    page = server.report("history", timeout=20)
    check(page["historyLength"] == 1, "coming back again keeps history length 1 (got %s)" % page["historyLength"])
    close_window(args, scene.display.name, run)


def scenario_http_error(args, scene):
    """An error status is the web application's own page: shown as it is."""
    server = scene.server
    server.routes["/"] = (503, [("Content-Type", "text/html")],
                          b"<script src='/report.js'></script><script>report('status', {t: document.title,"
                          b" h: location.href})</script><title>busy</title>")
    run = scene.run()
    page = server.report("status", timeout=60)
    check(page["h"] == "http://localhost:3001/", "a 503 answer is shown as the web application's page")
    time.sleep(3)
    check(server.count("/") == 1, "and is not retried (/ requested %d times)" % server.count("/"))
    close_window(args, scene.display.name, run)


def scenario_links(args, scene):
    """New windows: http, https and mailto go to the default browser (a
    recording handler here), nothing else opens, and no second window."""
    home = scene.home
    record = os.path.join(home, "opened.txt")
    handler = os.path.join(home, "record-open")
    with open(handler, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> %s\n" % record)
    os.chmod(handler, 0o755)
    apps = os.path.join(home, "data", "applications")
    os.makedirs(apps)
    types = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto",
             "x-scheme-handler/file", "x-scheme-handler/ftp", "x-scheme-handler/vanto-test"]
    with open(os.path.join(apps, "record-open.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Record open\nExec=%s %%u\nMimeType=%s;\n"
                % (handler, ";".join(types)))
    os.makedirs(os.path.join(home, "config"))
    with open(os.path.join(home, "config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n" + "".join("%s=record-open.desktop\n" % t for t in types))

    server = scene.server
    server.page("/", "links.html")
    run = scene.run()
    server.report("ready", timeout=60)
    window = find_window(scene.display.name)
    steps = []
    for i in range(9):
        click(scene.display.name, window)
        steps.append(server.report("step"))
    check([s["index"] for s in steps] == list(range(9)), "every click asked for its new window")
    check(all(s["opened"] is None for s in steps), "no request gave the page a window")
    expected = ["https://example.com/a?b=1", "http://example.org/b", "mailto:team@example.com",
                "https://example.net/last"]
    def recorded():
        if not os.path.exists(record):
            return None
        lines = open(record).read().splitlines()
        return lines if lines[-1:] == expected[-1:] else None
    lines = wait_for(recorded, 20, "the default browser to be asked for the last address")
    check(lines == expected, "the default browser was asked for exactly the http, https and mailto addresses, "
          "in order (%s)" % lines)
    out = x(scene.display.name, "xdotool", "search", "--onlyvisible", "--pid", str(run.proc.pid), check_rc=False)
    check(len(out.split()) == 1, "the client shows one window (%s)" % out.split())
    close_window(args, scene.display.name, run)


def scenario_permissions(args, scene):
    """The web application's requests get a native question, answered once
    per session; another origin is denied without one."""
    server = scene.server
    server.page("/", "permissions.html")
    run = scene.run()
    check(server.report("ready", timeout=60)["origin"] == "http://localhost:3001", "the web application is up")
    display = scene.display.name
    window = find_window(display)

    def questions():
        out = x(display, "xdotool", "search", "--onlyvisible", "--name", "^Permission request$", check_rc=False)
        return out.split()

    def request(answer_key=None):
        click(display, window)
        if answer_key is not None:
            dialog = wait_for(questions, 15, "the permission question")[0]
            press(display, dialog, answer_key)
            wait_for(lambda: not questions(), 10, "the question to close")
        answer = server.report("answer")
        if answer_key is None:
            check(not questions(), "no question for %s from %s" % (answer["step"], answer["origin"]))
        return answer

    answer = request("alt+a")
    check(answer["step"] == "notifications" and answer["result"] == "granted",
          "Allow in the question grants notifications (%s)" % answer)
    answer = request()
    check(answer["result"] == "granted", "asked again, the answer holds without a question (%s)" % answer)
    answer = request("alt+d")
    check(answer["step"] == "location" and answer["result"] == "error 1",
          "Deny in the question denies the location (%s)" % answer)
    answer = request()
    check(answer["result"] == "error 1", "asked again, still denied without a question (%s)" % answer)

    click(display, window)
    check(server.report("ready")["origin"] == "http://127.0.0.1:3001", "the window moved to another origin")
    answer = request()
    check(answer["result"] == "denied", "another origin's notification request is denied (%s)" % answer)
    answer = request()
    check(answer["result"] == "error 1", "another origin's location request is denied (%s)" % answer)
    close_window(args, scene.display.name, run)


def scenario_downloads(args, scene):
    """Downloads land in the XDG Downloads folder under a plain name that
    replaces nothing; a broken one leaves no file; the window says so."""
    home = scene.home
    folder = os.path.join(home, "Fetched")
    os.makedirs(folder)
    os.makedirs(os.path.join(home, "config"))
    with open(os.path.join(home, "config", "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Fetched"\n')
    with open(os.path.join(folder, "chat export.json"), "w") as f:
        f.write("older")
    body = b'{"chat": "exported"}'

    def broken(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Disposition", 'attachment; filename="broken.bin"')
        handler.send_header("Content-Length", "1000000")
        handler.end_headers()
        handler.wfile.write(b"x" * 1000)
        handler.wfile.flush()
        handler.close_connection = True
        handler.connection.shutdown(socket.SHUT_RDWR)

    server = scene.server
    server.routes["/export"] = (200, [("Content-Type", "application/json"),
                                      ("Content-Disposition", 'attachment; filename="../.chat export.json"')], body)
    server.routes["/broken"] = broken
    server.routes["/"] = (200, [("Content-Type", "text/html")],
                          b"<script>location.replace('/download.html?paths=/export,/export,/broken')</script>")
    server.page("/download.html", "download.html")
    run = scene.run()
    server.report("ready", timeout=60)
    window = find_window(scene.display.name)

    def settled():
        names = sorted(os.listdir(folder))
        return names if len(names) == 3 and not any(n.endswith(".part") for n in names) else None
    try:
        names = wait_for(settled, 30, "two downloads to finish")
    except Failed:
        raise Failed("the Downloads folder holds %s" % sorted(os.listdir(folder)))
    wait_for(lambda: server.count("/broken") >= 1, 10, "the broken download to start")
    time.sleep(2)  # and to end
    names = sorted(os.listdir(folder))
    check(names == ["chat export (1).json", "chat export (2).json", "chat export.json"],
          "two downloads beside the older file, named from the response without path or leading dot (%s)" % names)
    check(open(os.path.join(folder, "chat export.json")).read() == "older", "the older file is untouched")
    check(open(os.path.join(folder, "chat export (1).json"), "rb").read() == body, "the first download is whole")
    check(not os.path.exists(os.path.join(home, "Downloads")), "nothing went to ~/Downloads")

    info = x(scene.display.name, "xwininfo", "-id", window)
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    left, top = int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])
    width, height = int(fields["Width"]), int(fields["Height"])
    row = subprocess.run(["import", "-display", scene.display.name, "-window", "root", "-crop",
                          "%dx1+%d+%d" % (width, left, top + height - 30), "-depth", "8", "rgb:-"],
                         capture_output=True, timeout=30).stdout
    notice = sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) == (0x12, 0x31, 0x52))
    check(notice > 100, "a notice shows at the bottom of the window (%d pixels of it in a row)" % notice)
    close_window(args, scene.display.name, run)


def scenario_standin(args, scene):
    """make run on a fresh machine: with nothing on port 3001 the development
    stand-in serves there, the client shows it (the bridge's refusal in the
    page) and the stand-in stops with the client; a web application already
    listening is used as it is."""
    scene.server.close()
    scene.server = None
    run = scene.run(exe=args.run_dev, argv=(args.app,))
    prefix = "stand-in: the page saw the bridge answer: "
    seen = wait_for(lambda: [l for l in run.stderr().splitlines() if l.startswith(prefix)], 60,
                    "the stand-in page to show the bridge's answer")
    check(seen[0][len(prefix):] == "Command plugin:app|version not allowed by ACL",
          "the stand-in page shows the bridge refusing it with the exact text (%r)" % seen[0])
    window = find_window(scene.display.name)
    x(scene.display.name, args.xprobe, "close", window)
    status = run.wait(30)
    check(status == 0, "run-dev ends with the client's status 0 (got %s)" % status)
    probe = socket.socket()
    refused = probe.connect_ex(("127.0.0.1", 3001)) != 0
    probe.close()
    check(refused, "the stand-in stopped with the client")

    server = Server(args.pages)
    scene.server = server
    server.page("/", "history.html")
    run = scene.run(exe=args.run_dev, argv=(args.app,))
    server.report("history", timeout=60)
    check("already listens" in run.stderr() and "stand-in on" not in run.stderr(),
          "with a web application on port 3001 no stand-in starts (%r)" % run.stderr())
    close_window(args, scene.display.name, run)


def scenario_context_menu(args, scene):
    """Without developer tools the page's own menu (Back, Forward, Reload,
    Inspect) is gone, so a click on the page shows none; links and text
    fields keep theirs."""
    server = scene.server
    server.page("/", "contextmenu.html")
    run = scene.run()
    server.report("ready", timeout=60)
    display = scene.display.name
    window = find_window(display)
    watcher = subprocess.Popen([args.xprobe, "watch"], env={**os.environ, "DISPLAY": display},
                               stdout=subprocess.PIPE, text=True)
    maps = queue.Queue()
    threading.Thread(target=lambda: [maps.put(line.strip()) for line in watcher.stdout], daemon=True).start()
    try:
        check(maps.get(timeout=10) == "ready", "watching the display for mapped windows")

        def menu_after_right_click(at):
            while not maps.empty():
                maps.get()
            click(display, window, at, button="3")
            try:
                shown = maps.get(timeout=3)
            except queue.Empty:
                shown = None
            x(display, "xdotool", "key", "Escape")
            time.sleep(0.5)
            return shown

        check(menu_after_right_click((900, 700)) is None, "a right click on the page shows no menu")
        check(menu_after_right_click((120, 70)) is not None, "a right click on a link shows its menu")
        check(menu_after_right_click((200, 260)) is not None, "a right click in a text field shows its menu")
    finally:
        watcher.terminate()
        watcher.wait(10)
    close_window(args, scene.display.name, run)


def scenario_zoom(args, scene):
    """Ctrl +, Ctrl - and Ctrl 0 zoom the page where the window definition
    enables zoom keys, and do nothing where it does not."""
    server = scene.server
    server.page("/", "zoom.html")
    display = scene.display.name

    def widths_after(keys):
        press(display, find_window(display), keys)
        time.sleep(1)
        found = []
        while True:
            try:
                found.append(server.reports.get_nowait()["data"]["width"])
            except queue.Empty:
                return found

    run = scene.run(args.zoom_app)
    check(server.report("width", timeout=60)["width"] == 1280, "the page starts 1280 CSS pixels wide")
    zoomed = widths_after("ctrl+plus")
    check(zoomed and zoomed[-1] < 1200, "Ctrl + zooms in (width %s)" % zoomed)
    check(widths_after("ctrl+0")[-1:] == [1280], "Ctrl 0 goes back to 100 %")
    smaller = widths_after("ctrl+minus")
    check(smaller and smaller[-1] > 1350, "Ctrl - zooms out (width %s)" % smaller)
    close_window(args, display, run)

    run = scene.run()
    check(server.report("width", timeout=60)["width"] == 1280, "the standard window's page is 1280 wide")
    check(widths_after("ctrl+plus") == [], "without zoom keys in its definition, Ctrl + changes nothing")
    close_window(args, display, run)


def scenario_cookie(args, scene):
    """A cookie set by the web application survives a restart."""
    server = scene.server
    server.page("/", "cookie.html", headers=[("Set-Cookie", "vanto_session=s3cr3t; Max-Age=86400; Path=/")])
    run = scene.run()
    first = server.report("cookie")
    check("vanto_session=s3cr3t" in first["cookie"], "the first run holds the cookie")
    close_window(args, scene.display.name, run)

    server.routes["/"] = (200, [("Content-Type", "text/html")], server.routes["/"][2])
    server.requests.clear()
    run = scene.run()
    server.report("cookie")
    with server.lock:
        sent = [h.get("Cookie", "") for p, h in server.requests if p == "/"]
    check(sent and "vanto_session=s3cr3t" in sent[0], "after a restart the request for / carries the cookie")
    close_window(args, scene.display.name, run)


def serve_storage(args, server, value):
    with open(os.path.join(args.pages, "storage.html"), encoding="utf-8") as f:
        body = f.read().replace("@VALUE@", value).encode()
    server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")], body)


def store(args, scene, value, bus=None):
    """A run of the client whose web application stores `value`; returns the
    run and what the application found of the last session."""
    serve_storage(args, scene.server, value)
    run = scene.run(bus=bus)
    found = scene.server.report("found", timeout=60)
    stored = scene.server.report("stored", timeout=60)
    check(stored == value, "the web application stored %r (%r)" % (value, stored))
    return run, found


def scenario_session_end(args, scene):
    """SIGTERM, SIGINT and SIGHUP close the window as the user would: the
    process ends with 0, and the cookie, localStorage item and IndexedDB
    record the web application stored are there after a restart."""
    previous = None
    for name in ("SIGTERM", "SIGINT", "SIGHUP", None):
        value = "v-" + (name or "closed").lower()
        run, found = store(args, scene, value)
        expect = {"cookie": previous, "local": previous, "idb": previous}
        check(found == expect, "the restarted client finds %r (%r)" % (expect, found))
        if name is None:
            close_window(args, scene.display.name, run)
            break
        run.proc.send_signal(getattr(signal, name))
        status = run.wait(30)
        check(status == 0, "%s ends the process with status 0 (got %s)" % (name, status))
        check(run.stderr() == "", "nothing on stderr (%r)" % run.stderr())
        previous = value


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
    """SIGKILL to the client; returns once the engine's processes have
    ended too (they end when they see the client gone)."""
    engine = descendants(run.proc.pid)
    run.proc.kill()
    run.proc.wait()
    wait_for(lambda: not any(os.path.exists("/proc/%d" % p) for p in engine), 30, "the engine's processes to end")


def scenario_kill_9(args, scene):
    """What survives a kill -9 of the client at a given time after the web
    application stored it (the engine's processes end with it): printed, one
    line per delay, and checked against docs/session-end.md's table: all
    three, even at once."""
    survived = {}
    for delay in (0.0, 1.0, 5.0):
        value = "k-%g" % delay
        run, _ = store(args, scene, value)
        time.sleep(delay)
        kill_9(run)
        try:
            check_run, found = store(args, scene, "k-check")
        except Failed as failure:
            # Seen once in many runs: the first start after a kill -9 showed
            # no page. Said, and the start tried again.
            print("  a start after kill -9 failed (%s); starting again" % failure, flush=True)
            kill_9(scene.runs[-1])
            check_run, found = store(args, scene, "k-check")
        survived[delay] = sorted(k for k, v in found.items() if v == value)
        print("  kill -9 %.0f s after storing: survived %s" % (delay, survived[delay]), flush=True)
        kill_9(check_run)
        check(survived[delay] == ["cookie", "idb", "local"],
              "a kill -9 %g s after storing loses nothing (kept %s)" % (delay, survived[delay]))


class SessionBus:
    """A private D-Bus session bus."""

    def __init__(self):
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            raise Failed("dbus-daemon did not start")

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


def visible_windows(display, title="VANTO AI"):
    out = x(display, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % title, check_rc=False)
    return out.split()


def focused_window(display):
    return int(x(display, "xdotool", "getwindowfocus").strip())


def scenario_second_launch(args, scene):
    """With a session bus a second launch brings the running window to the
    front and ends with status 0; without one both run, and only the first
    writes the data folder."""
    display = scene.display.name
    stored = lambda value: {"cookie": value, "local": value, "idb": value}
    nothing = stored(None)
    bus = SessionBus()
    try:
        first, _ = store(args, scene, "with-bus", bus=bus.address)
        window = find_window(display)
        root = int(x(display, "xwininfo", "-root").split("Window id:")[1].split()[0], 16)
        x(display, "xdotool", "windowfocus", str(root))
        check(focused_window(display) != int(window), "the first window has lost the focus")
        second = scene.run(bus=bus.address)
        status = second.wait(30)
        check(status == 0, "the second launch ends with status 0 (got %s)" % status)
        check(second.stderr() == "", "the second launch prints nothing (%r)" % second.stderr())
        wait_for(lambda: focused_window(display) == int(window), 10, "the first window to come to the front")
        check(visible_windows(display) == [window], "one window, the first's (%s)" % visible_windows(display))
        check(first.proc.poll() is None, "the first client still runs")
        close_window(args, display, first)
    finally:
        bus.close()

    first, found = store(args, scene, "first")
    check(found == stored("with-bus"), "without a bus the first launch has the data folder (%r)" % found)
    second, found = store(args, scene, "second")
    check(found == nothing, "the second launch without a bus starts from nothing (%r)" % found)
    check("another instance uses" in second.stderr() and "keeps no data" in second.stderr(),
          "the second launch says it keeps no data (%r)" % second.stderr())
    windows = wait_for(lambda: len(visible_windows(display)) == 2 and visible_windows(display), 20, "two windows")
    for w in windows:
        x(display, args.xprobe, "close", w)
    for run in (first, second):
        status = run.wait(30)
        check(status == 0, "each client ends with status 0 when its window closes (got %s)" % status)
    last, found = store(args, scene, "last")
    check(found == stored("first"), "the data folder holds the first launch's data, not the second's (%r)" % found)
    close_window(args, display, last)


def scenario_no_display(args, scene):
    run = scene.run(display=False)
    status = run.wait(60)
    err = run.stderr()
    check(status == 101, "without a display the process ends with 101 (got %s)" % status)
    check("thread 'main'" in err and "cannot open the display" in err,
          "the failure report names the main thread and the display (%r)" % err)


def scenario_bad_dev_url(args, scene):
    watcher = subprocess.Popen([args.xprobe, "watch"], env={**os.environ, "DISPLAY": scene.display.name},
                               stdout=subprocess.PIPE, text=True)
    try:
        check(watcher.stdout.readline().strip() == "ready", "watching the display for mapped windows")
        run = scene.run(args.bad_app)
        status = run.wait(60)
        check(status == 101, "a development address that does not parse ends with 101 (got %s)" % status)
        err = run.stderr()
        check("failed during its creation" in err, "the report says the context failed (%r)" % err)
        time.sleep(0.5)
    finally:
        watcher.terminate()
        out = watcher.communicate(timeout=10)[0]
    check("map" not in out, "no window was ever mapped (%r)" % out)


SCENARIOS = {
    "launch": scenario_launch,
    "refused": scenario_refused,
    "local": scenario_local,
    "offline": scenario_offline,
    "http-error": scenario_http_error,
    "links": scenario_links,
    "permissions": scenario_permissions,
    "downloads": scenario_downloads,
    "standin": scenario_standin,
    "context-menu": scenario_context_menu,
    "zoom": scenario_zoom,
    "cookie": scenario_cookie,
    "settle": scenario_settle,
    "session-end": scenario_session_end,
    "kill-9": scenario_kill_9,
    "second-launch": scenario_second_launch,
    "no-display": scenario_no_display,
    "bad-dev-url": scenario_bad_dev_url,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--app", required=True)
    parser.add_argument("--local-app")
    parser.add_argument("--bad-app")
    parser.add_argument("--run-dev")
    parser.add_argument("--zoom-app")
    parser.add_argument("--xprobe", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--icon", required=True)
    args = parser.parse_args()
    scene = Scene(args, server=args.scenario not in ("no-display", "bad-dev-url"))
    try:
        SCENARIOS[args.scenario](args, scene)
        for r in scene.runs:
            r.kill()
            check(not SANITIZER_REPORT.search(r.stderr()), "a sanitizer reported a finding")
    except Failed as failure:
        print("FAILED:", failure, flush=True)
        for r in scene.runs:
            print("--- stderr of a run:\n" + r.stderr(), flush=True)
        return 1
    finally:
        scene.close()
    print("scenario %s passed" % args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
