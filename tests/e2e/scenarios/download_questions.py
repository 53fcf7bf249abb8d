"""What the question about an origin's downloads means, with real clicks and
keys: its answer holds, whatever the user presses next and wherever; a
press on the client's own widgets is no action of the page's; the question
names the origin that asks, or a download of no nameable origin is refused;
a running download's progress and Cancel stay in view however many
questions come."""
import http.server
import os
import re
import shutil
import socket
import threading

from scene import SessionBus, click, close_window, find_window, press, x
from scenarios.hostile import downloads, probe, send_attachment_head
from vanto_test import Failed, Handler, check, wait_for

WEB_APP = "http://localhost:3001"
REFUSED = "A download of unknown origin was refused"


def question(origin):
    return "%s wants to download files" % origin


class Streams:
    """Downloads that send their headers and a first chunk, then nothing
    more until the client closes the connection: a download the client lets
    go leaves its partial file in the Downloads folder, one it refuses has
    its connection closed. Each is known by its file name."""

    def __init__(self):
        self.requested, self.closed = set(), set()
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)

    def serve(self, handler, name):
        with self.changed:
            self.requested.add(name)
            self.changed.notify_all()
        send_attachment_head(handler, name)
        try:
            handler.wfile.write(b"x" * 4096)
            handler.wfile.flush()
            while handler.connection.recv(4096):
                pass
        except OSError:
            pass
        with self.lock:
            self.closed.add(name)

    def wait_requested(self, name, timeout):
        with self.changed:
            return self.changed.wait_for(lambda: name in self.requested, timeout)

    def requested_now(self, prefix):
        with self.lock:
            return {n for n in self.requested if n.startswith(prefix)}

    def is_closed(self, name):
        with self.lock:
            return name in self.closed


def written(home, name):
    """The files of the download `name` in the Downloads folder: under its
    name, or partial."""
    return [n for n in downloads(home, name) if n == name or n.startswith(name + ".")]


def refused(scene, streams, names, what):
    """Waits for each of `names` to be decided: refused (its connection
    closed) or let go (a file of it written, which fails the test)."""
    for name in sorted(names):
        def decided():
            files = written(scene.home, name)
            if files:
                raise Failed("%s: %s was written (%s)" % (what, name, files))
            return streams.is_closed(name)
        wait_for(decided, 60, "the client to refuse " + name)


def next_ones(streams, prefix, count, what):
    """The names of the next `count` downloads of `prefix` the page asks
    for, once they have been asked for."""
    before = streams.requested_now(prefix)
    return wait_for(lambda: (lambda new: new if len(new) >= count else None)(streams.requested_now(prefix) - before),
                    60, "%d more downloads of %s (%s)" % (count, prefix, what))


class Origin:
    """Another site on the loopback, 127.0.0.2:<port>: the page `pages`
    gives for each path, the downloads /f/<n> as the named streams
    <prefix><n>.bin, and /go answered once `gate` (an Event) is set."""

    def __init__(self, port, pages, streams, prefix, gate=None):
        self.gate = gate

        class Page(Handler):
            def do_GET(self):
                path = self.path.split("?")[0]
                if path.startswith("/f/"):
                    streams.serve(self, "%s%s.bin" % (prefix, path[3:]))
                elif path == "/go" and gate is not None:
                    gate.wait(120)
                    self.reply(200, [("Content-Type", "text/plain")], b"go")
                elif path in pages:
                    self.reply(200, [("Content-Type", "text/html; charset=utf-8")], pages[path])
                else:
                    self.reply(404)
        self.origin = "http://127.0.0.2:%d" % port
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.2", port), Page)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        if self.gate is not None:
            self.gate.set()
        self.httpd.shutdown()
        self.httpd.server_close()


def route_streams(server, streams, path, prefix, count):
    """The web application's downloads <path>/<n>, n < `count`, as the streams <prefix><n>.bin."""
    for n in range(count):
        server.routes["%s/%d" % (path, n)] = lambda handler, name="%s%d.bin" % (prefix, n): streams.serve(handler, name)


def click_button(args, bus, display, name, label):
    """A real click (the X server's pointer) on the button `name` of the
    notice whose text matches `label`; the notice's text."""
    lines = probe(args, bus, display, "button-at", name, label)
    found = [line.split(" ", 3) for line in lines if line.startswith("at ")]
    check(len(found) == 1, "the button %s beside %s on the screen (%s)" % (name, label, lines))
    _, px, py, text = found[0]
    x(display, "xdotool", "mousemove", px, py)
    x(display, "xdotool", "click", "1")
    return text


# A page of the web application that downloads through hidden frames: one
# when it loads, one every 300 ms, one for each key or button the page gets
# (each reported as "pressed").
HELD = b"""<!doctype html><html><head><meta charset="utf-8"><title>web application</title>
<script src="/report.js"></script></head><body style="background:#fff;height:100vh;margin:0">held
<script>
var n = 0;
function download() {
  var frame = document.createElement('iframe');
  frame.style.display = 'none';
  frame.src = '/held/' + n++;
  document.body.appendChild(frame);
}
function pressed(event) { report('pressed', { type: event.type, key: event.key || '' }); download(); }
document.addEventListener('mousedown', pressed);
document.addEventListener('keydown', pressed);
download();
setInterval(function () { if (n < 600) download(); }, 300);
report('ready', {});
</script></body></html>"""


def scenario_download_block_holds(args, scene):
    """The web application's page downloads with no user action and asks;
    a real click on Block. From then on nothing of the origin is written:
    not the downloads its timer starts next (the click on Block was no
    action of the page's), not the ones a click and three keys on the page
    start, not the ones that follow Ctrl+F and five letters typed into the
    find bar (keys that never reach the page; Ctrl+F itself does, first)."""
    server, display, streams = scene.server, scene.display.name, Streams()
    route_streams(server, streams, "/held", "held-", 600)
    server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")], HELD)
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("ready", timeout=60)
        window = find_window(display)
        click_button(args, bus, display, "Block", re.escape(question(WEB_APP)))
        probe(args, bus, display, "no-label", re.escape(question(WEB_APP)))
        refused(scene, streams, streams.requested_now("held-") | next_ones(streams, "held-", 3, "after Block"),
                "after a click on Block")

        click(display, window, at=(640, 200))
        check(server.report("pressed")["type"] == "mousedown", "the page got the click")
        refused(scene, streams, next_ones(streams, "held-", 3, "after the click"), "after a click on the page")
        press(display, window, "a", "b", "c")
        check([server.report("pressed")["key"] for _ in range(3)] == ["a", "b", "c"], "the page got three keys")
        refused(scene, streams, next_ones(streams, "held-", 3, "after the keys"), "after three keys on the page")

        press(display, window, "ctrl+f")
        # The page has Ctrl+F first (it lets it pass, and the bar opens);
        # nothing typed into the bar after it.
        check([server.report("pressed")["key"] for _ in range(2)] == ["Control", "f"], "the page got Ctrl+F")
        # The bar opens once the page has let Ctrl+F pass; the letters go
        # to it only once its field has the focus.
        probe(args, bus, display, "focused-text", "")
        x(display, "xdotool", "type", "--delay", "80", "hunts")
        probe(args, bus, display, "text", "hunts")
        refused(scene, streams, next_ones(streams, "held-", 4, "after the find bar"),
                "after Ctrl+F and five letters in the find bar")
        reached = server.next_report("pressed")
        check(reached is None, "no key typed into the find bar reached the page (%s)" % reached)
        refused(scene, streams, streams.requested_now("held-"), "at the end")
        close_window(args, display, run)
    finally:
        bus.close()


STORM_ORIGINS = 12
# A frame of another site that downloads, with no user action, every 300 ms
# once its site answers /go: through a link, not a new frame each time, for
# the engine loads no more frames in a page once it holds a thousand, and
# twelve sites' frames reach that within a minute.
STORM_FRAME = b"""<!doctype html><html><body>storm<script>
var n = 0;
function download() {
  if (n >= 600) return;
  var a = document.createElement('a');
  a.href = '/f/' + n++;
  a.download = '';
  a.click();
}
fetch('/go').then(function () { download(); setInterval(download, 300); });
</script></body></html>"""


def storm_page(origins):
    frames = "".join('<iframe src="%s/storm.html" width="60" height="40"></iframe>' % o.origin for o in origins)
    return ("""<!doctype html><html><head><meta charset="utf-8"><title>web application</title>
<script src="/report.js"></script></head><body style="background:#fff;height:100vh;margin:0">%s
<script>
var n = 0;
document.addEventListener('mousedown', function () {
  report('pressed', {});
  var frame = document.createElement('iframe');
  frame.style.display = 'none';
  frame.src = '/mine/' + n++;
  document.body.appendChild(frame);
});
report('ready', {});
</script></body></html>""" % frames).encode()


def scenario_download_storm(args, scene):
    """Twelve sites' frames in the web application's page download, with no
    user action: each site is asked about, four questions at a time. A real
    click on Block for each in turn: none of those clicks lets any site's
    file through. Then a click on the page lets one download of the page's
    own origin through, and still no frame's. The sites start one after
    another, each once the one before is asked about: the clicks come when
    no question is still arriving, so no row moves between finding a Block
    button and clicking it."""
    server, display, streams = scene.server, scene.display.name, Streams()
    origins = [Origin(4001 + i, {"/storm.html": STORM_FRAME}, streams, "o%d-" % i, gate=threading.Event())
               for i in range(STORM_ORIGINS)]
    server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")], storm_page(origins))
    server.routes["/mine/0"] = (200, [("Content-Type", "application/octet-stream"),
                                      ("Content-Disposition", 'attachment; filename="mine.bin"')], b"mine" * 1000)
    any_storm = r"http://127\.0\.0\.2:40\d\d wants to download files"
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("ready", timeout=60)
        window = find_window(display)
        for o in origins:
            o.gate.set()
            probe(args, bus, display, "label", re.escape(question(o.origin)))
        answered = set()
        for _ in range(STORM_ORIGINS):
            before = set(probe(args, bus, display, "label", any_storm))
            text = click_button(args, bus, display, "Block", any_storm)
            check(text not in answered, "a question for a site not answered yet (%s)" % text)
            answered.add(text)
            probe(args, bus, display, "no-label", re.escape(text))
            if len(answered) < STORM_ORIGINS:
                after = set(probe(args, bus, display, "label", any_storm))
                check(before - {"label " + text} <= after,
                      "only the question clicked left the column (%s, then %s)" % (sorted(before), sorted(after)))
            stray = downloads(scene.home, "o")
            check(stray == [], "no site's file after %d clicks on Block (%s)" % (len(answered), stray))
        check(answered == {question(o.origin) for o in origins}, "every site was asked about once")
        probe(args, bus, display, "no-label", any_storm)
        for i in range(STORM_ORIGINS):
            prefix = "o%d-" % i
            refused(scene, streams, streams.requested_now(prefix) | next_ones(streams, prefix, 2, "after Block"),
                    "the storm, after %d clicks on Block" % STORM_ORIGINS)

        click(display, window, at=(900, 400))
        server.report("pressed")
        wait_for(lambda: downloads(scene.home, "mine") == ["mine.bin"] or None, 60, "the page's own download")
        for i in range(STORM_ORIGINS):
            prefix = "o%d-" % i
            refused(scene, streams, streams.requested_now(prefix) | next_ones(streams, prefix, 2, "after the click"),
                    "the storm, after a click on the page")
        close_window(args, display, run)
    finally:
        bus.close()
        for o in origins:
            o.close()


def anchor_download(href_js, name):
    """A page that downloads `href_js` (a script expression) as `name` with
    no user action."""
    return ("""<!doctype html><html><body><script>
var a = document.createElement('a');
a.href = %s;
a.download = '%s';
document.body.appendChild(a);
a.click();
</script></body></html>""" % (href_js, name)).encode()


def framed(frame):
    return (b"""<!doctype html><html><head><title>web application</title></head><body>%s</body></html>"""
            % frame.encode())


# Frames whose data: download nothing can name: the frame, each in a run of
# its own.
NAMELESS = (
    ("a frame of another site", '<iframe src="http://127.0.0.2:3002/data.html"></iframe>'),
    ("a sandboxed frame of the web application's site",
     '<iframe sandbox="allow-scripts allow-downloads" src="/data.html"></iframe>'),
)


def scenario_download_origin(args, scene):
    """A frame downloads a data: address with no user action: nothing tells
    which document it comes from, and it is refused without a question (a
    notice says so), never asked about as the web application: so for a
    frame of another site, and for a sandboxed frame of the web
    application's own site (an opaque origin). A frame's blob: download is asked about in its
    own name; Allow writes it. The web application alone downloading a
    data: address is asked about in its own name; Allow writes it."""
    server, display = scene.server, scene.display.name
    data = anchor_download("'data:application/octet-stream,from%20a%20frame'", "frame-data.bin")
    elsewhere = Origin(3002, {"/data.html": data,
                              "/blob.html": anchor_download("URL.createObjectURL(new Blob(['blob of a frame']))",
                                                            "frame-blob.bin")},
                       Streams(), "unused-")
    server.routes["/data.html"] = (200, [("Content-Type", "text/html; charset=utf-8")], data)
    bus = SessionBus()
    try:
        for what, frame in NAMELESS:
            server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")], framed(frame))
            run = scene.run(bus=bus.address, accessibility=True)
            said = probe(args, bus, display, "label", "%s|%s" % (re.escape(REFUSED), re.escape(question(WEB_APP))))
            check(said == ["label " + REFUSED], "%s: its data: download is refused, not asked about (%s)"
                  % (what, said))
            probe(args, bus, display, "no-label", re.escape(question(WEB_APP)))
            close_window(args, display, run)

        server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")],
                              b"""<!doctype html><html><head><title>web application</title></head><body>
<iframe src="http://127.0.0.2:3002/blob.html"></iframe></body></html>""")
        run = scene.run(bus=bus.address, accessibility=True)
        click_button(args, bus, display, "Allow", re.escape(question(elsewhere.origin)))
        wait_for(lambda: downloads(scene.home, "frame-blob") == ["frame-blob.bin"] or None, 60, "the frame's blob")
        with open(os.path.join(scene.home, "Downloads", "frame-blob.bin"), "rb") as f:
            check(f.read() == b"blob of a frame", "the frame's blob is whole")
        close_window(args, display, run)

        server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")],
                              anchor_download("'data:application/octet-stream,of%20the%20app'", "app-data.bin"))
        run = scene.run(bus=bus.address, accessibility=True)
        click_button(args, bus, display, "Allow", re.escape(question(WEB_APP)))
        wait_for(lambda: downloads(scene.home, "app-data") == ["app-data.bin"] or None, 60, "the app's data:")
        with open(os.path.join(scene.home, "Downloads", "app-data.bin"), "rb") as f:
            check(f.read() == b"of the app", "the app's data: download is whole")
        check(downloads(scene.home, "frame-data") == [], "the frame's data: download left no file")
        close_window(args, display, run)
    finally:
        bus.close()
        elsewhere.close()


def scenario_download_in_view(args, scene):
    """A click starts a download that runs on; then four other sites' frames
    ask about downloads. The running download's progress and its Cancel
    stay in view, with the three newest questions beside it (the fourth
    waits its turn, and shows once one is answered); a real click on Cancel
    ends the download."""
    server, display, streams = scene.server, scene.display.name, Streams()
    route_streams(server, streams, "/running", "running-", 1)
    origins = [Origin(4001 + i, {"/ask.html": anchor_download("'/f/0'", "")}, streams, "ask%d-" % i)
               for i in range(4)]

    def when_running(handler):
        streams.wait_requested("running-0.bin", 60)
        handler.reply(200, [("Content-Type", "text/plain")], b"running")
    server.routes["/when-running"] = when_running
    frames = ",".join("'%s/ask.html'" % o.origin for o in origins)
    server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")], ("""<!doctype html><html><head>
<meta charset="utf-8"><title>web application</title><script src="/report.js"></script></head>
<body style="background:#fff;height:100vh;margin:0">running<script>
document.addEventListener('mousedown', function () {
  var frame = document.createElement('iframe');
  frame.style.display = 'none';
  frame.src = '/running/0';
  document.body.appendChild(frame);
  fetch('/when-running').then(function () {
    [%s].forEach(function (src) {
      var f = document.createElement('iframe');
      f.src = src;
      document.body.appendChild(f);
    });
  });
}, { once: true });
report('ready', {});
</script></body></html>""" % frames).encode())
    asking = r"http://127\.0\.0\.2:400\d wants to download files"
    progress = r"Downloading running-0\.bin: .*"
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("ready", timeout=60)
        click(display, find_window(display), at=(640, 200))
        wait_for(lambda: len(streams.requested_now("ask")) == 4 or None, 60, "the four sites' downloads")

        def column(count):
            seen = []

            def shows():
                seen[:] = probe(args, bus, display, "label", asking)
                return list(seen) if len(seen) == count else None
            try:
                questions = wait_for(shows, 60, "%d questions on show" % count)
            except Failed:
                raise Failed("%d questions on show, not %d: %s" % (len(seen), count, seen))
            shown = probe(args, bus, display, "label", progress)
            check(len(shown) == 1, "the running download's progress shows beside %s (%s)" % (questions, shown))
            return questions
        first = column(3)
        click_button(args, bus, display, "Block", re.escape(first[0][len("label "):]))
        second = column(3)
        check(first[0] not in second and set(second) - set(first),
              "the answered question left, and the fourth site's showed in its place (%s, then %s)" % (first, second))
        click_button(args, bus, display, "Cancel", progress)
        wait_for(lambda: streams.is_closed("running-0.bin"), 60, "Cancel to end the download")
        probe(args, bus, display, "label", re.escape("The download of running-0.bin was cancelled"))
        check(written(scene.home, "running-0.bin") == [], "the cancelled download left no file")
        close_window(args, display, run)
    finally:
        bus.close()
        for o in origins:
            o.close()


# A page of the web application that downloads /one/<n> on each key and each
# press of a button it gets (reported as "pressed"), and once more, with no
# user action, when the server answers /after, which it does once the first
# download is in the Downloads folder.
ONE_PER_PRESS = b"""<!doctype html><html><head><meta charset="utf-8"><title>web application</title>
<script src="/report.js"></script></head><body style="background:#fff;height:100vh;margin:0">one per press
<script>
var n = 0;
function download() {
  var frame = document.createElement('iframe');
  frame.style.display = 'none';
  frame.src = '/one/' + n++;
  document.body.appendChild(frame);
}
function pressed(event) {
  report('pressed', { type: event.type, key: event.key || '', detail: event.detail || 0 });
  download();
}
document.addEventListener('mousedown', pressed);
document.addEventListener('keydown', function (event) {
  pressed(event);
  fetch('/after').then(download);
}, { once: true });
report('ready', {});
</script></body></html>"""


def scenario_download_one_per_press(args, scene):
    """Each key or button pressed in the page lets one download go unasked,
    however often the window system reports it. A real key that the page
    lets pass (the engine hands it through the window again): its download
    goes, and the page's next download, with no user action, waits on the
    question. In a second run a real double click: each of its presses is
    the user's (the page gets a mousedown for each), and each lets its
    download go unasked."""
    server, display, streams = scene.server, scene.display.name, Streams()
    route_streams(server, streams, "/one", "one-", 4)
    server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")], ONE_PER_PRESS)

    def after(handler):
        wait_for(lambda: written(scene.home, "one-0.bin") or None, 60, "the first download in the folder")
        handler.reply(200, [("Content-Type", "text/plain")], b"after")
    server.routes["/after"] = after
    second = r"%s|Downloading one-1\.bin: .*" % re.escape(question(WEB_APP))
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("ready", timeout=60)
        press(display, find_window(display), "a")
        check(server.report("pressed")["key"] == "a", "the page got the key")
        probe(args, bus, display, "label", r"Downloading one-0\.bin: .*")
        shown = probe(args, bus, display, "label", second)
        check(shown == ["label " + question(WEB_APP)],
              "after one key, the page's next download waits on the question (%s)" % shown)
        close_window(args, display, run)

        shutil.rmtree(os.path.join(scene.home, "Downloads"), ignore_errors=True)
        server.routes["/after"] = (404, [], b"")
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("ready", timeout=60)
        window = find_window(display)
        x(display, "xdotool", "mousemove", "--window", window, "640", "200")
        x(display, "xdotool", "click", "--repeat", "2", "--delay", "60", "1")
        details = [server.report("pressed")["detail"] for _ in range(2)]
        check(details == [1, 2], "the page got the double click's two presses (%s)" % details)
        shown = wait_for(lambda: (lambda lines: lines if len(lines) == 2 else None)(
            probe(args, bus, display, "label", r"%s|Downloading one-[01]\.bin: .*" % re.escape(question(WEB_APP)))),
            60, "both presses' downloads on show")
        check(all(line.startswith("label Downloading one-") for line in shown),
              "each press of a double click let its download go unasked (%s)" % shown)
        close_window(args, display, run)
    finally:
        bus.close()


# A page window of the web application that downloads, with no user action,
# every 300 ms.
ASKER = b"""<!doctype html><html><head><meta charset="utf-8"><title>Asker</title></head>
<body style="background:#fff;height:100vh;margin:0">asker<script>
var n = 0;
setInterval(function () {
  if (n >= 600) return;
  var frame = document.createElement('iframe');
  frame.style.display = 'none';
  frame.src = '/asker/' + n++;
  document.body.appendChild(frame);
}, 300);
</script></body></html>"""

# The web application's page: a click opens the asker's window; once the
# server answers /later (when the test says), it downloads with no user
# action.
OPENS_ASKER = b"""<!doctype html><html><head><meta charset="utf-8"><title>web application</title>
<script src="/report.js"></script></head><body style="background:#fff;height:100vh;margin:0">opens the asker
<script>
document.addEventListener('mousedown', function () {
  window.open('/asker.html', '_blank');
  report('opened', {});
}, { once: true });
fetch('/later').then(function () {
  var frame = document.createElement('iframe');
  frame.style.display = 'none';
  frame.src = '/later/0';
  document.body.appendChild(frame);
});
report('ready', {});
</script></body></html>"""


def scenario_download_question_window_gone(args, scene):
    """A page window of the web application downloads with no user action
    and is asked about; the window is closed with the question unanswered.
    Its downloads that waited are cancelled, and the next download of the
    web application, in the main window, asks again there (it does not wait
    on a question nobody can see); Allow writes it."""
    server, display, streams = scene.server, scene.display.name, Streams()
    route_streams(server, streams, "/asker", "asker-", 600)
    route_streams(server, streams, "/later", "later-", 1)
    server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")], OPENS_ASKER)
    server.routes["/asker.html"] = (200, [("Content-Type", "text/html; charset=utf-8")], ASKER)
    closed = threading.Event()

    def later(handler):
        closed.wait(120)
        handler.reply(200, [("Content-Type", "text/plain")], b"later")
    server.routes["/later"] = later
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("ready", timeout=60)
        click(display, find_window(display), at=(640, 200))
        server.report("opened")
        asker = find_window(display, "Asker")
        probe(args, bus, display, "label", re.escape(question(WEB_APP)), title="Asker")
        x(display, args.xprobe, "close", asker)
        wait_for(lambda: not x(display, "xdotool", "search", "--onlyvisible", "--name", "^Asker$",
                               check_rc=False).split(), 60, "the asker's window to close")
        for name in sorted(streams.requested_now("asker-")):
            wait_for(lambda: written(scene.home, name) or streams.is_closed(name), 60,
                     "%s to go on or be cancelled" % name)
        check(any(streams.is_closed(n) for n in streams.requested_now("asker-")),
              "the asker's waiting downloads were cancelled")
        closed.set()
        streams.wait_requested("later-0.bin", 60)
        click_button(args, bus, display, "Allow", re.escape(question(WEB_APP)))
        wait_for(lambda: written(scene.home, "later-0.bin") or None, 60, "the main window's download, allowed")
        close_window(args, display, run)
    finally:
        closed.set()
        bus.close()
