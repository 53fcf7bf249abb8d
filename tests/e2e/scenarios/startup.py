"""Start-up and the security boundary: the loader page, the window as
defined, the bridge refusing the web application, the shell's own pages,
failures before a window."""
import json
import os
import socket
import subprocess

from scene import NAVY, SCREEN, Server, Watcher, close_window, find_window, frame, pixel, x
from vanto_test import NOT_FOUND, REFUSAL, Failed, app_version, check, wait_for


def scenario_launch(args, scene):
    """Loader page while the server holds its answer; the window as defined;
    the web application at history length 1; going back stays there."""
    server = scene.server
    server.page("/", "history.html")
    server.hold.clear()
    run = scene.run()
    wait_for(lambda: server.count("/") >= 1, 60, "the request for / after launch")
    window = find_window(scene.display.name)

    left, top, width, height = frame(scene.display.name, window)
    check((width, height) == (1280, 840), "inner size 1280 x 840 (got %d x %d)" % (width, height))
    check((left, top) == ((SCREEN[0] - 1280) // 2, (SCREEN[1] - 840) // 2),
          "centred on the screen (at %d,%d)" % (left, top))

    # While the server holds "/", the loader page shows: navy, away from the text.
    seen = []
    def navy():
        seen.append(pixel(scene.display.name, left + 20, top + 20))
        return seen[-1] == NAVY
    try:
        wait_for(navy, 60, "the loader page's navy background")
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
    server.report("stayed", timeout=60)
    check(server.count("/") == 1, "going back never shows the loader page again (/ requested %d times)"
          % server.count("/"))
    close_window(args, scene.display.name, run)


def scenario_window_fits(args, scene):
    """At GDK_SCALE=2 on a 1920 x 1080 screen (960 x 540 logical pixels) the
    window, defined 1280 x 840 with a minimum of 900 x 600, opens within the
    screen: 960 x 540, its minimum height cut to what the screen has."""
    server = scene.server
    server.page("/", "history.html")
    run = scene.run(extra_env={"GDK_SCALE": "2"})
    server.report("history")
    display = scene.display.name
    window = find_window(display)
    left, top, width, height = frame(display, window)
    check(left >= 0 and top >= 0 and left + width <= SCREEN[0] and top + height <= SCREEN[1],
          "the window fits the screen (%d x %d at %d,%d)" % (width, height, left, top))
    check((width, height) == SCREEN, "it takes the whole screen, its work area (got %d x %d)" % (width, height))
    hints = x(display, "xprop", "-id", window, "WM_NORMAL_HINTS")
    check("program specified minimum size: 1800 by 1080" in hints,
          "the minimum holds where the screen has room: 1800 x 1080 device pixels (%s)" % hints.strip())
    close_window(args, display, run)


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


def scenario_no_display(args, scene):
    run = scene.run(display=False)
    status = run.wait(60)
    err = run.stderr()
    check(status == 101, "without a display the process ends with 101 (got %s)" % status)
    check("thread 'main'" in err and "cannot open the display" in err,
          "the failure report names the main thread and the display (%r)" % err)


def scenario_bad_dev_url(args, scene):
    watcher = Watcher(args.xprobe, scene.display.name)
    try:
        run = scene.run(args.bad_app)
        status = run.wait(60)
        check(status == 101, "a development address that does not parse ends with 101 (got %s)" % status)
        err = run.stderr()
        check("failed during its creation" in err, "the report says the context failed (%r)" % err)
        seen = watcher.settled()
    finally:
        watcher.close()
    check(not any(line.startswith("map") for line in seen), "no window was ever mapped (%r)" % seen)
