"""What a hostile page cannot do to the user: replace the web application
with an address that is not on the web, flood the default browser, or
download without asking and without a way to stop it."""
import os
import re
import subprocess
import threading

from scene import SessionBus, click, close_window, find_window, frame, press, record_default_handler
from vanto_test import Failed, check, wait_for

NOTICE = (0x12, 0x31, 0x52)
PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y_probe.py")
COUNT = 50  # downloads no user action started


def recorded(record):
    if not os.path.exists(record):
        return []
    with open(record) as f:
        return f.read().splitlines()


def scenario_hostile_links(args, scene):
    """The web application's first answer redirects to a mailto address:
    the offline page, whose retry finds the web application. A script on
    its own setting a non-web address, and a same-window mailto link,
    leave the page in place; the link's address goes to the mail program
    once. A click that asks for 1000 new windows gives one launch and a
    notice, and the page goes on. An address with an international domain
    name goes out in its ASCII ("xn--") form."""
    record = record_default_handler(scene.home, ("http", "https", "mailto", "vanto-test"))
    server = scene.server
    with open(os.path.join(args.pages, "hostile.html"), "rb") as f:
        page = f.read()
    answers = []

    def root(handler):
        answers.append(handler.path)
        if len(answers) == 1:
            handler.reply(302, [("Location", "mailto:redirect@example.com")], b"")
        else:
            handler.reply(200, [("Content-Type", "text/html; charset=utf-8")], page)
    server.routes["/"] = root
    run = scene.run()
    try:
        ready = server.report("ready", timeout=60)
    except Failed:
        raise Failed("no report from the page after %d answers to /: %s" % (len(answers), server.requests))
    check(len(answers) == 2, "a redirect of the first answer off the web is a failure, tried again (%d answers)"
          % len(answers))
    check(ready["href"] == "http://localhost:3001/", "the web application is up (%s)" % ready)
    display = scene.display.name
    window = find_window(display)

    click(display, window)
    after_link = server.report("step")
    check(after_link["index"] == 0 and after_link["href"] == ready["href"]
          and after_link["historyLength"] == ready["historyLength"],
          "a same-window mailto link leaves the page and its history as they were (%s, then %s)"
          % (ready, after_link))
    wait_for(lambda: recorded(record) or None, 20, "the mail program to be asked for the link's address")

    click(display, window)
    after_burst = server.report("step")
    check(after_burst["index"] == 1, "the page goes on after asking for 1000 windows (%s)" % after_burst)
    left, top, width, height = frame(display, window)

    def notice():
        row = subprocess.run(["import", "-display", display, "-window", "root", "-crop",
                              "%dx1+%d+%d" % (width, left, top + height - 30), "-depth", "8", "rgb:-"],
                             capture_output=True, timeout=30).stdout
        return sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) == NOTICE) > 100
    try:
        wait_for(lambda: notice() or None, 20, "the notice that the rest of the burst was dropped")
    except Failed:
        raise Failed("no notice said the burst was dropped (launches: %s)" % recorded(record)[:5])

    click(display, window)
    check(server.report("step")["index"] == 2, "a later click still works")
    click(display, window)
    check(server.report("step")["index"] == 3, "and the next")
    expected = ["mailto:team@example.com", "http://127.0.0.1:3001/x0", "https://example.net/last",
                "https://xn--bcher-kva.example/idn"]
    lines = wait_for(lambda: recorded(record) if recorded(record)[-1:] == expected[-1:] else None, 20,
                     "the default browser to be asked for the last address (%s)" % expected[-1])
    check(lines == expected, "one launch per click, none for the redirect or the script's addresses (%s%s)"
          % (lines[:6], "..." if len(lines) > 6 else ""))
    close_window(args, display, run)


def scenario_hostile_offline(args, scene):
    """An attempt of the offline page that ends neither in the web
    application nor in a failure the shell recognises (the answer is a
    download) leaves the page in place: it counts down and tries again."""
    from scene import Server
    from scenarios.web_app import Resetter
    scene.server.close()
    scene.server = None
    resetter = Resetter()
    run = scene.run()
    wait_for(lambda: resetter.times or None, 40, "a first attempt on the web application's address")
    resetter.close()
    server = Server(args.pages)
    scene.server = server
    answers = []
    with open(os.path.join(args.pages, "history.html"), "rb") as f:
        page = f.read()

    def root(handler):
        answers.append(handler.path)
        if len(answers) == 1:
            handler.reply(200, [("Content-Type", "application/octet-stream"),
                                ("Content-Disposition", 'attachment; filename="not-a-page.bin"')], b"x")
        else:
            handler.reply(200, [("Content-Type", "text/html; charset=utf-8")], page)
    server.routes["/"] = root
    try:
        server.report("history", timeout=60)
    except Failed:
        raise Failed("the offline page did not try again after its attempt became a download (%d answers)"
                     % len(answers))
    check(len(answers) == 2, "one more attempt after the download (%d answers)" % len(answers))
    close_window(args, scene.display.name, run)


def probe(args, bus, display, *argv, title="VANTO AI"):
    """The accessibility probe (tests/e2e/a11y_probe.py) on the client's
    window titled `title`: what it printed after the window's line."""
    env = {**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address, "DISPLAY": display}
    env.pop("NO_AT_BRIDGE", None)
    result = subprocess.run([args.system_python, PROBE, argv[0], title, *argv[1:]], env=env,
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise Failed("the accessibility probe (%s): %s" % (" ".join(argv), (result.stdout + result.stderr)[-500:]))
    return result.stdout.splitlines()[1:]


def send_attachment_head(handler, name):
    """The head of a download named `name` whose body runs until the
    connection closes."""
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Disposition", 'attachment; filename="%s"' % name)
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.close_connection = True


class EndlessDownloads:
    """Routes /<prefix>/<i> answering with a download that never ends, and
    notes each one whose connection the client closed."""

    def __init__(self, server, prefix, count, name=None):
        self.closed = set()
        self.lock = threading.Lock()
        for i in range(count):
            server.routes["/%s/%d" % (prefix, i)] = self.route(i, name or "%s-%d.bin" % (prefix, i))

    def route(self, i, name):
        def endless(handler):
            send_attachment_head(handler, name)
            try:
                while True:
                    handler.wfile.write(b"x" * 65536)
                    handler.wfile.flush()
            except OSError:
                with self.lock:
                    self.closed.add(i)
        return endless

    def count_closed(self):
        with self.lock:
            return len(self.closed)


def downloads(home, prefix):
    folder = os.path.join(home, "Downloads")
    return sorted(n for n in os.listdir(folder) if n.startswith(prefix)) if os.path.isdir(folder) else []


def scenario_hostile_downloads(args, scene):
    """Fifty hidden frames download with no user action: the window asks
    once, "http://localhost:3001 wants to download files". Block: every one
    of them is cancelled and no file is left, and nothing asks again. The
    answer lasts as long as the client runs: the next launch asks again,
    and Allow lets all fifty in, whose finished notices are one notice that
    counts them."""
    server = scene.server
    blocked = EndlessDownloads(server, "block", COUNT)
    for i in range(COUNT):
        server.routes["/allow/%d" % i] = (200, [("Content-Type", "application/octet-stream"),
                                                ("Content-Disposition", 'attachment; filename="allow-%d.bin"' % i)],
                                          b"%d" % i * 100)
    display = scene.display.name
    asked = "http://localhost:3001 wants to download files"
    question = re.escape(asked)
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        server.routes["/"] = (200, [("Content-Type", "text/html")],
                              b"<script>location.replace('/page?prefix=block&count=%d')</script>" % COUNT)
        server.page("/page", "hidden-downloads.html")
        server.report("ready", timeout=60)
        check(probe(args, bus, display, "label", question) == ["label " + asked], "one question about the origin")
        probe(args, bus, display, "press", "Block")
        try:
            wait_for(lambda: blocked.count_closed() == COUNT or None, 60,
                     "the client to cancel all %d blocked downloads" % COUNT)
        except Failed:
            raise Failed("the client cancelled %d of %d blocked downloads" % (blocked.count_closed(), COUNT))
        probe(args, bus, display, "no-label", question)
        check(downloads(scene.home, "block") == [], "no file of a blocked download (%s)"
              % downloads(scene.home, "block"))
        close_window(args, display, run)

        server.routes["/"] = (200, [("Content-Type", "text/html")],
                              b"<script>location.replace('/page?prefix=allow&count=%d')</script>" % COUNT)
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("ready", timeout=60)
        probe(args, bus, display, "label", question)
        probe(args, bus, display, "press", "Allow")
        expected = sorted("allow-%d.bin" % i for i in range(COUNT))
        wait_for(lambda: downloads(scene.home, "allow") == expected or None, 60,
                 "all %d downloads in the Downloads folder" % COUNT)
        for i in range(COUNT):
            with open(os.path.join(scene.home, "Downloads", "allow-%d.bin" % i), "rb") as f:
                check(f.read() == b"%d" % i * 100, "allow-%d.bin is whole" % i)
        done = probe(args, bus, display, "label", r"Downloaded allow-\d+\.bin to .*")
        check(len(done) == 1 and done[0].endswith(" (%d)" % COUNT),
              "the %d finished downloads are one notice with their count (%s)" % (COUNT, done))
        close_window(args, display, run)
    finally:
        bus.close()


def scenario_hostile_endless_download(args, scene):
    """A click starts a download that never ends: the window shows its
    progress, growing, with a Cancel button; Cancel ends it, says so and
    leaves no file, neither under its name nor as .part."""
    server = scene.server
    endless = EndlessDownloads(server, "endless", 1, name="endless.bin")
    server.routes["/"] = (200, [("Content-Type", "text/html")],
                          b"<script>location.replace('/download.html?paths=/endless/0')</script>")
    server.page("/download.html", "download.html")
    display = scene.display.name
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("ready", timeout=60)
        click(display, find_window(display))
        server.report("started")
        # Past a megabyte: the notice follows what arrives.
        probe(args, bus, display, "label", r"Downloading endless\.bin: [0-9.]+ (MB|GB)")
        # (The engine writes through a file of its own beside it.)
        running = downloads(scene.home, "endless")
        check("endless.bin.part" in running and all(n.startswith("endless.bin.part") for n in running),
              "the data goes to endless.bin.part, nothing under its name yet (%s)" % running)
        probe(args, bus, display, "press", "Cancel")
        wait_for(lambda: endless.count_closed() == 1 or None, 60, "the client to end the download's connection")
        probe(args, bus, display, "label", re.escape("The download of endless.bin was cancelled"))
        check(downloads(scene.home, "endless") == [], "no file is left (%s)" % downloads(scene.home, "endless"))
        close_window(args, display, run)
    finally:
        bus.close()


BLOCKING = b"""<!doctype html><html><head><meta charset="utf-8"><title>another site</title>
<script src="http://127.0.0.1:3001/report.js"></script></head><body>another site<script>
function tell() { report('away', { href: location.href, innerHeight: innerHeight }); }
addEventListener('load', tell);
addEventListener('resize', tell);
// A click blocks the page: in a dialog of its own, or in a loop.
addEventListener('click', function () {
  report('blocking', {}).then(function () {
    if (location.pathname === '/alert') alert('You cannot leave');
    else for (;;) {}
  });
});
</script></body></html>"""


def scenario_hostile_blocked_back(args, scene):
    """A page of another origin that blocks (in alert(), in a busy loop)
    cannot keep the user: "Back to VANTO AI" ends its web process and the
    web application loads, in the same window, the client running on. The
    looping page's not-responding bar names it, not the client, and its
    Reload (Enter: the bar has the keys) loads the web application, never
    that page again."""
    from scenarios.origin_bar import ELSEWHERE, Elsewhere, report_until
    server = scene.server
    server.page("/", "origin-bar.html")
    elsewhere = Elsewhere({"/alert": BLOCKING, "/loop": BLOCKING})
    display = scene.display.name
    bus = SessionBus()
    try:
        for blocked, leave in (("alert", "back"), ("loop", "back"), ("loop", "reload")):
            server.routes["/elsewhere"] = (302, [("Location", ELSEWHERE + "/" + blocked)], b"")
            run = scene.run(bus=bus.address, accessibility=True)
            home = server.report("home", timeout=60)
            away = report_until(server, "away", lambda d: d["innerHeight"] < home["innerHeight"],
                                "is shorter than the web application's: the origin bar is above it")
            check(away["href"] == ELSEWHERE + "/" + blocked, "the other site is in the window (%s)" % away)
            window = find_window(display)
            _, _, width, _ = frame(display, window)
            bar = home["innerHeight"] - away["innerHeight"]
            click(display, window, (40, bar + 100))
            server.report("blocking")
            if blocked == "loop":
                # A key the page never answers: the engine finds it not responding.
                press(display, window, "a")
                named = probe(args, bus, display, "label", re.escape(ELSEWHERE + " is not responding."))
                check(named == ["label %s is not responding." % ELSEWHERE], "the bar names who is not responding")
            if leave == "back":
                click(display, window, (width - 60, bar // 2))  # the origin bar's button, at its right end
            else:
                press(display, window, "Return")  # the not-responding bar's Reload
            back = server.report("home", timeout=60)
            check(back["href"] == "http://localhost:3001/", "the web application is back after the page's %s, by %s (%s)"
                  % (blocked, leave, back))
            check(run.proc.poll() is None, "the client runs on")
            close_window(args, display, run)
    finally:
        bus.close()
        elsewhere.close()
