"""Where the user is: while the window shows a document of another origin
than the web application's, a bar above the page names it, and its button
brings the web application back."""
import http.server
import os
import re
import ssl
import subprocess
import threading

from scene import NAVY, Server, SessionBus, Watcher, click, close_window, find_window, frame, pixel, press
from scenarios.hostile import probe
from scenarios.keys import other_window_mapped, unmapped
from vanto_test import Failed, Handler, check, wait_for

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y_probe.py")
ELSEWHERE = "http://127.0.0.2:3002"
AWAY = b"""<!doctype html><html><head><meta charset="utf-8"><title>another site</title>
<script src="http://127.0.0.1:3001/report.js"></script></head><body>another site<script>
function tell() { report('away', { href: location.href, innerHeight: innerHeight }); }
addEventListener('load', tell);
addEventListener('resize', tell);
</script></body></html>"""
PRIVATE = b"""<!doctype html><html><head><meta charset="utf-8"><title>private</title>
<script src="http://127.0.0.1:3001/report.js"></script></head><body>private
<script>report('private', { href: location.href });</script></body></html>"""


DRAFT = b"""<!doctype html><html><head><meta charset="utf-8"><title>another site</title>
<script src="http://127.0.0.1:3001/report.js"></script></head><body>another site, with a draft<script>
function ask(event) {
  event.preventDefault();
  event.returnValue = 'To go back to VANTO AI safely, choose Stay on Page';
  report('leaving', {});
}
addEventListener('beforeunload', ask);
// The second click saves the draft: the page no longer asks.
var clicks = 0;
addEventListener('click', function () {
  if (++clicks === 2) removeEventListener('beforeunload', ask);
  report('clicked', { clicks: clicks });
});
addEventListener('load', function () { report('away', { href: location.href }); });
</script></body></html>"""


class Elsewhere:
    """Another site: 127.0.0.2:3002, a page at /draft that asks before it is
    left, the pages of `pages` (by path), the same page everywhere else."""

    def __init__(self, pages=None):
        pages = {"/draft": DRAFT, **(pages or {})}

        class Page(Handler):
            def do_GET(self):
                self.reply(200, [("Content-Type", "text/html; charset=utf-8")], pages.get(self.path, AWAY))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.2", 3002), Page)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def report_until(server, kind, accept, what):
    """The page's first report of `kind` that `accept` takes: the page
    reports again whenever its height changes."""
    seen = []
    while True:
        try:
            data = server.report(kind, timeout=60)
        except Failed:
            raise Failed("no report %s that %s (reports: %s)" % (kind, what, seen))
        if accept(data):
            return data
        seen.append(data)


def scenario_origin_bar(args, scene):
    """The web application redirects the window to another site: a bar
    above the page names its origin and says it is not secure; the page
    area is that much shorter, the window keeps its size. With the web
    application gone, the bar's button shows the offline page, without a
    bar; when it answers again the page has its whole height back."""
    server = scene.server
    server.page("/", "origin-bar.html")
    server.routes["/elsewhere"] = (302, [("Location", ELSEWHERE + "/away")], b"")
    elsewhere = Elsewhere()
    bus = SessionBus()
    display = scene.display.name
    env = {**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address, "DISPLAY": display}
    env.pop("NO_AT_BRIDGE", None)

    def probe(command, name):
        """The probe's `command` for the label or button `name`, as it reads."""
        target = name if command == "press" else re.escape(name)
        done = subprocess.run([args.system_python, PROBE, command, "VANTO AI", target], env=env,
                              capture_output=True, text=True, timeout=120)
        said = {"press": "pressed", "label": "label " + name}.get(command, command)
        check(done.returncode == 0 and said in done.stdout.splitlines(),
              "the accessibility tree: %s %s (%s%s)" % (command, name, done.stdout, done.stderr[-500:]))
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        home = server.report("home", timeout=60)
        check(home["href"] == "http://localhost:3001/", "the web application is up (%s)" % home)
        window = find_window(display)
        size = frame(display, window)

        probe("label", ELSEWHERE)
        probe("label", "Not secure")
        away = report_until(server, "away", lambda d: d["innerHeight"] < home["innerHeight"],
                            "is shorter than the web application's %d px" % home["innerHeight"])
        check(away["href"] == ELSEWHERE + "/away", "the other site is in the window (%s)" % away)
        check(frame(display, window) == size, "the window keeps its size with the bar (%s, then %s)"
              % (size, frame(display, window)))

        server.close()
        scene.server = None
        probe("press", "Back to VANTO AI")
        probe("no-label", ELSEWHERE)
        left, top, _, _ = frame(display, window)
        wait_for(lambda: pixel(display, left + 20, top + 4) == NAVY, 30,
                 "the offline page, navy up to the window's top: no bar above it")

        server = Server(args.pages)
        scene.server = server
        server.page("/", "origin-bar.html")
        back = report_until(server, "home", lambda d: d["innerHeight"] == home["innerHeight"],
                            "has the whole height back (%d px)" % home["innerHeight"])
        check(back["href"] == "http://localhost:3001/", "the web application is back (%s)" % back)
        check(frame(display, window) == size, "the window kept its size")
        close_window(args, display, run)
    finally:
        bus.close()
        elsewhere.close()


def scenario_origin_bar_leave(args, scene):
    """Another site whose page asks before it is left: "Back to VANTO AI"
    brings the engine's leave question, and the bar stays while it is
    asked, since the other site's page is still on show; after Stay (Esc in
    the question) the bar still names it. Once the page no longer asks, Back: the web
    application, no bar."""
    server = scene.server
    server.page("/", "origin-bar.html")
    server.routes["/elsewhere"] = (302, [("Location", ELSEWHERE + "/draft")], b"")
    elsewhere = Elsewhere()
    bus = SessionBus()
    display = scene.display.name
    back = "Back to VANTO AI"
    watcher = None
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("home", timeout=60)
        check(server.report("away")["href"] == ELSEWHERE + "/draft", "the other site is in the window")
        probe(args, bus, display, "label", re.escape(ELSEWHERE))
        window = find_window(display)
        click(display, window, (40, 300))  # the page may ask only once the user has used it
        server.report("clicked")

        watcher = Watcher(args.xprobe, display)
        probe(args, bus, display, "press", back)
        question = other_window_mapped(watcher, window)
        server.report("leaving")
        check(probe(args, bus, display, "label", re.escape(ELSEWHERE)) == ["label " + ELSEWHERE],
              "the bar still names the other site while its page asks")
        press(display, question, "Escape")  # Stay
        unmapped(watcher, question)
        click(display, window, (40, 300))
        check(server.report("clicked")["clicks"] == 2, "the page is in the window, answering")
        check(probe(args, bus, display, "label", re.escape(ELSEWHERE)) == ["label " + ELSEWHERE],
              "after Stay the bar still names the other site")

        probe(args, bus, display, "press", back)
        home = server.report("home", timeout=60)
        check(home["href"] == "http://localhost:3001/", "the web application is back (%s)" % home)
        probe(args, bus, display, "no-label", re.escape(ELSEWHERE))
        close_window(args, display, run)
    finally:
        if watcher:
            watcher.close()
        bus.close()
        elsewhere.close()


class SelfSigned:
    """An https site with a certificate made for this run, signed by itself:
    127.0.0.3:3443. A page it serves would report "private" if it were ever
    shown; `requests` counts what reached it through TLS."""

    def __init__(self, folder):
        key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.3", "-addext", "subjectAltName=IP:127.0.0.3"],
                       check=True, capture_output=True, timeout=60)
        site = self
        self.requests = 0

        class Page(Handler):
            def do_GET(self):
                site.requests += 1
                self.reply(200, [("Content-Type", "text/html; charset=utf-8")], PRIVATE)
        class Server(http.server.ThreadingHTTPServer):
            def get_request(self):
                connection, peer = self.socket.accept()
                site.connections += 1
                return context.wrap_socket(connection, server_side=True), peer
        self.connections = 0
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.httpd = Server(("127.0.0.3", 3443), Page)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def scenario_certificate(args, scene):
    """A click on a link to an https site whose certificate is self-signed:
    the window shows the shell's page (the connection is not private, why,
    the address without its credentials), never the site; the bar names the
    site and says "Not secure", never "Secure connection". Back goes to the
    web application."""
    server = scene.server
    server.page("/", "certificate.html")
    site = SelfSigned(scene.home)
    bus = SessionBus()
    display = scene.display.name
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        check(server.report("home", timeout=60)["href"] == "http://localhost:3001/", "the web application is up")
        window = find_window(display)
        click(display, window, at=(640, 420))
        wait_for(lambda: site.connections > 0, 60, "the engine connecting to the site")
        probe(args, bus, display, "page-text", "Your connection is not private")
        said = probe(args, bus, display, "page-text",
                     "(.* )?https://127\\.0\\.0\\.3:3443/private\\?draft=1( did not prove .*)?")
        check(not any("user" in line or "secret" in line for line in said),
              "the address is shown without credentials (%s)" % said)
        # Why, from the engine's findings; where the engine reported the
        # failure as a cancelled load and showed its empty stand-in (under
        # load), it gave none, and the page says so in general words.
        probe(args, bus, display, "page-text",
              ".*(Its certificate is not from an authority this computer trusts; it may be self-signed\\."
              "|A secure connection to it could not be set up\\.).*")
        site_label = probe(args, bus, display, "label", re.escape("https://127.0.0.3:3443"))
        check(site_label == ["label https://127.0.0.3:3443"]
              and probe(args, bus, display, "label", "Not secure|Secure connection") == ["label Not secure"],
              "the bar names the site and says it is not secure")
        check(server.next_report("private") is None, "the site's page was never shown")
        check(site.requests == 0, "no request reached the site through its refused connection (%d)" % site.requests)
        left, top, width, height = frame(display, window)
        check(pixel(display, left + 20, top + height - 20) == NAVY, "the shell's page is navy")
        probe(args, bus, display, "press", "Back to VANTO AI")
        check(server.report("home", timeout=60)["href"] == "http://localhost:3001/", "back at the web application")
        close_window(args, display, run)
    finally:
        bus.close()
        site.close()
