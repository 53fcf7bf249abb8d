"""What the client does around the web application: the offline page,
error pages, new windows, permissions, downloads, the context menu, zoom."""
import os
import socket
import struct
import subprocess
import threading
import time

from scene import (NAVY, Server, SessionBus, Watcher, click, close_window, find_window, frame, pixel, press,
                   record_default_handler, x)
from vanto_test import Failed, check, poll, wait_for

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y_probe.py")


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


def scenario_offline(args, scene):
    """Nothing answers: the offline page, navy, retrying on a growing
    interval; F5, Ctrl+R and Return (on Retry) try at once; a server that
    comes up replaces it with the web application at history length 1; it
    goes away, F5 shows the offline page again, and it comes back."""
    scene.server.close()
    scene.server = None
    resetter = Resetter()
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        window = find_window(scene.display.name)
        offline_keys(args, scene, run, window, bus, resetter)
        offline_comes_back(args, scene, window)
        close_window(args, scene.display.name, run)
    finally:
        bus.close()


def offline_keys(args, scene, run, window, bus, resetter):
    """The offline page's retries and the keys that try at once."""
    left, top, _, _ = frame(scene.display.name, window)
    wait_for(lambda: len(resetter.times) >= 4, 60, "four attempts on the web application's address")
    check(run.proc.poll() is None, "the process stays up while the web application cannot be reached")
    gaps = [round(b - a, 1) for a, b in zip(resetter.times, resetter.times[1:])]
    # Each wait is the countdown plus the time to show the page and fail
    # again: at least the countdown, however busy the machine is.
    check(all(0.9 * n <= gap for n, gap in zip((1, 2, 4), gaps)),
          "the attempts come at least 1 s, 2 s and 4 s apart (%s)" % gaps)
    wait_for(lambda: pixel(scene.display.name, left + 20, top + 20) == NAVY, 30,
             "the offline page, navy like the loader page")

    def attempt_after(keys, countdown):
        """An attempt caused by `keys`: it comes before the page's countdown
        could have run out, as no timer fires early."""
        before = len(resetter.times)
        press(scene.display.name, window, keys)
        wait_for(lambda: len(resetter.times) > before, 60, "an attempt after " + keys)
        gap = resetter.times[before] - resetter.times[before - 1]
        check(gap < 0.9 * countdown, "%s tried at once, %.1f s after the last attempt, not after %d s"
              % (keys, gap, countdown))

    # The next attempts are 8, 16 and 30 s away: F5 and Ctrl+R try at once,
    # the shell taking them whatever the page. Return presses the page's own
    # Retry button, which has the focus: only on the page that replaced the
    # failed attempt, whose countdown starts at 30 s where the one before
    # counted from 16 at most.
    attempt_after("F5", 8)
    attempt_after("ctrl+r", 16)
    offline_probe(args, scene, bus, "page-text", r"Trying again in (1[7-9]|2[0-9]|30) seconds.*")
    attempt_after("Return", 30)
    check(run.proc.poll() is None and not "Could not connect" in run.stderr(), "still running, no engine error")
    resetter.close()


def offline_probe(args, scene, bus, command, pattern):
    """The accessibility probe's `command` on the client's window, which
    must succeed."""
    env = {**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address, "DISPLAY": scene.display.name}
    env.pop("NO_AT_BRIDGE", None)
    done = subprocess.run([args.system_python, PROBE, command, "VANTO AI", pattern], env=env,
                          capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, "the accessibility tree: %s %s (%s%s)" % (command, pattern, done.stdout,
                                                                         done.stderr[-500:]))


def offline_comes_back(args, scene, window):
    """The web application answers again: it replaces the offline page; it
    goes away, F5 shows the offline page, whose next attempt finds it back."""
    server = Server(args.pages)
    scene.server = server
    server.page("/", "history.html")
    page = server.report("history", timeout=60)
    check(page["historyLength"] == 1, "the web application replaces the offline page at history length 1 (got %s)"
          % page["historyLength"])
    check(page["href"] == "http://localhost:3001/", "the web application is at http://localhost:3001/")
    server.report("stayed", timeout=60)

    server.close()
    scene.server = None
    resetter = Resetter()
    press(scene.display.name, window, "F5")
    wait_for(lambda: resetter.times, 60, "the reload's attempt on the web application's address")
    resetter.close()
    server = Server(args.pages)
    scene.server = server
    server.page("/", "history.html")
    page = server.report("history", timeout=60)
    check(page["historyLength"] == 1, "coming back again keeps history length 1 (got %s)" % page["historyLength"])


def scenario_http_error(args, scene):
    """An error status is the web application's own page: shown as it is."""
    server = scene.server
    server.routes["/"] = (503, [("Content-Type", "text/html")],
                          b"<script src='/report.js'></script><script>report('status', {t: document.title,"
                          b" h: location.href})</script><title>busy</title>")
    run = scene.run()
    page = server.report("status", timeout=60)
    # The report comes from the answer's own document: no offline page
    # took its place, and nothing asked again.
    check(page["h"] == "http://localhost:3001/", "a 503 answer is shown as the web application's page")
    check(server.count("/") == 1, "and is not retried (/ requested %d times)" % server.count("/"))
    close_window(args, scene.display.name, run)


def scenario_links(args, scene):
    """New windows of other origins without features: http, https and
    mailto go to the default browser (a recording handler here), nothing
    else opens, and no second window shows. A window.open of such an
    address gives the page a window that is closed by the next click."""
    record = record_default_handler(scene.home, ("http", "https", "mailto", "file", "ftp", "vanto-test"))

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
    by_script = [s["index"] for s in steps if s["opened"] is not None]
    check(by_script == [1, 8], "only window.open of web addresses gave the page a window (%s)" % by_script)
    check(steps[2]["previousClosed"], "the window given for the address the browser opened was closed")
    expected = ["https://example.com/a?b=1", "http://example.org/b", "mailto:team@example.com",
                "https://example.net/last"]
    def recorded():
        if not os.path.exists(record):
            return None
        lines = open(record).read().splitlines()
        return lines if lines[-1:] == expected[-1:] else None
    lines = wait_for(recorded, 60, "the default browser to be asked for the last address")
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
    server.page("/permission-frame.html", "permission-frame.html")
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
            dialog = wait_for(questions, 60, "the permission question")[0]
            press(display, dialog, answer_key)
            wait_for(lambda: not questions(), 60, "the question to close")
        answer = server.report("answer")
        if answer_key is None:
            check(not questions(), "no question for %s from %s" % (answer["step"], answer["origin"]))
        return answer

    answer = request("alt+a")
    check(answer["step"] == "notifications" and answer["result"] == "granted",
          "Allow in the question grants notifications (%s)" % answer)
    answer = request()
    check(answer["result"] == "granted", "asked again, the answer holds without a question (%s)" % answer)
    # A frame of another origin is judged by its page's origin: the
    # question is its page's, and so is the answer.
    answer = request("alt+d")
    check(answer["step"] == "frame-location" and answer["result"] == "error 1",
          "a frame the page lets use the location gets the question, and Deny denies it (%s)" % answer)
    answer = request()
    check(answer["step"] == "location" and answer["result"] == "error 1",
          "the page's own request then has the answer given to its frame, without a question (%s)" % answer)
    answer = request()
    check(answer["step"] == "frame-unallowed" and answer["result"] == "error 1",
          "a frame the page lets use nothing is denied without a question (%s)" % answer)

    click(display, window)
    check(server.report("ready")["origin"] == "http://127.0.0.1:3001", "the window moved to another origin")
    answer = request()
    check(answer["result"] == "denied", "another origin's notification request is denied (%s)" % answer)
    answer = request()
    check(answer["result"] == "error 1", "another origin's location request is denied (%s)" % answer)
    close_window(args, scene.display.name, run)


def scenario_downloads(args, scene):
    """Downloads the user's clicks start land in the XDG Downloads folder,
    unasked, under a plain name that replaces nothing; a broken one leaves
    no file; the window says so."""
    home = scene.home
    folder = os.path.join(home, "Fetched")
    os.makedirs(folder)
    os.makedirs(os.path.join(home, "config"))
    with open(os.path.join(home, "config", "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Fetched"\n')
    with open(os.path.join(folder, "chat export.json"), "w") as f:
        f.write("older")
    body = b'{"chat": "exported"}'
    partial = os.path.join(folder, "broken.bin.part")
    cut = threading.Event()  # the broken download was cut off with its partial file there

    def broken(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Disposition", 'attachment; filename="broken.bin"')
        handler.send_header("Content-Length", "1000000")
        handler.end_headers()
        handler.wfile.write(b"x" * 1000)
        handler.wfile.flush()
        # Cut off once the client has the partial file open.
        if poll(lambda: os.path.exists(partial), 30):
            cut.set()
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
    # Each download a click of the user's: none of them asks.
    for path in ("/export", "/export", "/broken"):
        click(scene.display.name, window)
        check(server.report("started")["path"] == path, "a click started the download of " + path)

    def settled():
        names = sorted(os.listdir(folder))
        return names if len(names) == 3 and not any(n.endswith(".part") for n in names) else None
    try:
        names = wait_for(settled, 60, "two downloads to finish")
    except Failed:
        raise Failed("the Downloads folder holds %s" % sorted(os.listdir(folder)))
    wait_for(lambda: server.count("/broken") >= 1, 60, "the broken download to start")
    check(cut.wait(60), "the broken download was cut off while its partial file was there")
    wait_for(lambda: not os.path.exists(partial), 60, "the broken download to fail and take its partial file away")
    names = sorted(os.listdir(folder))
    check(names == ["chat export (1).json", "chat export (2).json", "chat export.json"],
          "two downloads beside the older file, named from the response without path or leading dot (%s)" % names)
    check(open(os.path.join(folder, "chat export.json")).read() == "older", "the older file is untouched")
    check(open(os.path.join(folder, "chat export (1).json"), "rb").read() == body, "the first download is whole")
    check(not os.path.exists(os.path.join(home, "Downloads")), "nothing went to ~/Downloads")

    left, top, width, height = frame(scene.display.name, window)

    def notice():
        row = subprocess.run(["import", "-display", scene.display.name, "-window", "root", "-crop",
                              "%dx1+%d+%d" % (width, left, top + height - 30), "-depth", "8", "rgb:-"],
                             capture_output=True, timeout=30).stdout
        return sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) == (0x12, 0x31, 0x52))

    wait_for(lambda: notice() > 100, 60, "a notice at the bottom of the window (100 pixels of it in a row)")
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
    watcher = Watcher(args.xprobe, display)
    try:
        def menu_after_right_click(at, wait):
            """The menu a right click maps within `wait` seconds, closed again."""
            watcher.settled()
            click(display, window, at, button="3")
            shown = watcher.next(wait)
            if shown is not None:
                check(shown.startswith("map "), "a menu is mapped (%s)" % shown)
                x(display, "xdotool", "key", "Escape")
                watcher.until("unmap " + shown.split()[1])
            return shown

        check(menu_after_right_click((120, 70), 30) is not None, "a right click on a link shows its menu")
        check(menu_after_right_click((200, 260), 30) is not None, "a right click in a text field shows its menu")
        # Last: the link's and the field's menus came, so the page is past
        # the point where one would come for it too.
        check(menu_after_right_click((900, 700), 3) is None, "a right click on the page shows no menu")
    finally:
        watcher.close()
    close_window(args, scene.display.name, run)


def scenario_zoom(args, scene):
    """Ctrl +, Ctrl - and Ctrl 0 zoom the page where the window definition
    enables zoom keys, and do nothing where it does not."""
    server = scene.server
    server.page("/", "zoom.html")
    display = scene.display.name

    def width_after(keys, until):
        """The page's width once a report satisfies `until` after `keys`."""
        press(display, find_window(display), keys)
        return wait_for(lambda: next((w for w in reports() if until(w)), None), 60, "a width after " + keys)

    def reports():
        found = []
        while not server.reports.empty():
            found.append(server.reports.get_nowait()["data"]["width"])
        return found

    run = scene.run(args.zoom_app)
    check(server.report("width", timeout=60)["width"] == 1280, "the page starts 1280 CSS pixels wide")
    width_after("ctrl+plus", lambda w: w < 1200)
    width_after("ctrl+0", lambda w: w == 1280)
    width_after("ctrl+minus", lambda w: w > 1350)
    close_window(args, display, run)

    run = scene.run()
    check(server.report("width", timeout=60)["width"] == 1280, "the standard window's page is 1280 wide")
    # Ctrl +, then a narrower window: the first width the page reports is
    # the window's at 100 %, so Ctrl + changed nothing before it.
    press(display, find_window(display), "ctrl+plus")
    x(display, "xdotool", "windowsize", find_window(display), "1000", "840")
    check(server.report("width", timeout=60)["width"] == 1000,
          "without zoom keys in its definition, Ctrl + changes nothing")
    close_window(args, display, run)
