"""Files in and out of the page: a drop the page does not take changes
nothing, a drop on its drop zone reaches it as a File, and <input type=file>
opens the native file chooser."""
import os
import subprocess

from scene import SessionBus, find_window, press, x
from vanto_test import Failed, check, wait_for

# Where the test page (pages/files.html) puts things, in the window's own
# pixels: the drop zone (a file input) is its left half, the file input that
# opens the chooser sits in the right half.
IN_ZONE = (200, 400)
OUTSIDE_ZONE = (1000, 600)
FILE_INPUT = (790, 52)
# Drag steps of 2 px over the page, at most: all within one half.
STEPS = 20
PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y_probe.py")


class DragSource:
    """tests/e2e/dragsource.cpp dragging `path` onto `window`: the drag
    moves when told and says when the window has answered."""

    def __init__(self, args, display, window, path):
        self.proc = subprocess.Popen([args.dragsource, window, path], env={**os.environ, "DISPLAY": display},
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.expect("ready")

    def expect(self, word):
        line = self.proc.stdout.readline().strip()
        if line.split()[:1] != [word]:
            raise Failed("the drag source said %r where %s was due" % (line, word))
        return line.split()[1:]

    def tell(self, command, answer):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        return self.expect(answer)

    def drop(self, at, server=None, taken=True):
        """Drags to `at` in the window, then on in small steps, each once the
        window has answered the last; lets go once the page has reported the
        drag over it (a page without reports: after a few steps) and returns
        that report once the window has dealt with the drop. The window must
        take the drag, or with `taken` false refuse it at each step and at
        the drop."""
        over = None
        answer = ["1" if taken else "0"]
        for step in range(STEPS if server else 4):
            accepted = self.tell("move %d %d" % (at[0] + 2 * step, at[1] + 2 * step), "status")
            check_that(accepted == answer, "the window %s the drag at %s"
                       % ("accepts" if taken else "refuses", (at[0] + 2 * step, at[1] + 2 * step)))
            over = server and server.next_report("over")
            if over:
                break
        else:
            over = server and server.report("over")
        finished = self.tell("drop", "finished")
        check_that(finished == answer, "the window %s the drop" % ("took" if taken else "refused"))
        self.proc.wait(30)
        return over


def check_that(condition, what):
    if not condition:
        raise Failed("not so: " + what)


def write(folder, name, content):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(content)
    return path


def scenario_drop(args, scene):
    """A file dropped on the loader page or beside the web application's
    drop zone changes nothing (no navigation to file://, no download); dropped
    on the zone it reaches the page with its name, size and content."""
    folder = os.path.join(scene.home, "files")
    os.makedirs(folder)
    notes = write(folder, "notes.txt", b"what the window must not replace its page with\n")
    archive = write(folder, "chat export.zip", b"PK\x05\x06" + bytes(18))

    # The engine lets the shell's own pages show local files: a drop on
    # the loader page while the web application's first answer is on its
    # way would replace the web application.
    server = scene.server
    server.page("/", "files.html")
    server.hold.clear()
    run = scene.run()
    wait_for(lambda: server.count("/") >= 1, 60, "the request for / after launch")
    window = find_window(scene.display.name)
    for path in (notes, archive):
        DragSource(args, scene.display.name, window, path).drop(OUTSIDE_ZONE, taken=False)
    server.hold.set()
    first = server.report("ready", timeout=30)
    check(first["historyLength"] == 1, "the loader page refused the drops, which changed nothing: the web "
          "application came")

    entered = DragSource(args, scene.display.name, window, archive).drop(OUTSIDE_ZONE, scene.server)
    check(entered["page"] == first["page"] and not entered["zone"],
          "the page saw chat export.zip come over it, outside its zone, and left it")

    content = "a line for the page\nand a second one, \u00e9t\u00e9\n".encode()
    dropped = write(folder, "for the page.txt", content)
    entered = DragSource(args, scene.display.name, window, dropped).drop(IN_ZONE, scene.server)
    check(entered["zone"], "the drag came over the zone")
    got = scene.server.report("dropped")
    check(got["page"] == first["page"] and got["href"] == "http://localhost:3001/" and got["historyLength"] == 1,
          "the same document of the web application took the drop: the drops beside the zone changed nothing")
    check(got["files"] == [{"name": "for the page.txt", "size": len(content), "text": content.decode()}],
          "the page got the dropped file's name, size and content (%s)" % got["files"])
    check(scene.server.count("/") == 1, "the web application was loaded once")
    copies = [os.path.join(d, n) for d, _, names in os.walk(scene.home) if d != folder
              for n in names if n.startswith(("notes", "chat export"))]
    check(not copies, "nothing was downloaded (%s)" % copies)
    check(run.proc.poll() is None, "the client runs on")


def chooser(display):
    return find_window(display, title="Select File")


def probe(args, bus, display, *argv):
    """The accessibility probe, to wait on what the chooser shows."""
    env = {**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address, "DISPLAY": display}
    result = subprocess.run([args.system_python, PROBE, *argv], env=env, capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0:
        raise Failed("the accessibility probe: %s" % (result.stdout + result.stderr).strip()[-500:])


def scenario_file_chooser(args, scene):
    """<input type=file> opens the native chooser: Escape gives the page no
    file; a path typed and Enter gives it that file's name and size. (The
    chooser is followed through the accessibility bus: its Open button
    becomes usable only once it has taken in the typed path.)"""
    scene.server.page("/", "files.html")
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        first = scene.server.report("ready", timeout=60)
        display = scene.display.name
        window = find_window(display)
        content = b"x" * 1234
        path = write(scene.home, "picked file.txt", content)

        x(display, "xdotool", "mousemove", "--window", window, *map(str, FILE_INPUT), "click", "1")
        opening = scene.server.report("opening")
        check(opening["count"] == 0, "the page's input holds no file before the first choice")
        press(display, chooser(display), "Escape")
        scene.server.report("cancelled")
        wait_for(lambda: not x(display, "xdotool", "search", "--onlyvisible", "--name", "^Select File$",
                               check_rc=False).split(), 30, "the chooser to close")

        x(display, "xdotool", "mousemove", "--window", window, *map(str, FILE_INPUT), "click", "1")
        opening = scene.server.report("opening")
        check(opening["count"] == 0 and opening["page"] == first["page"],
              "cancelling the chooser gave the page no file")
        dialog = chooser(display)
        probe(args, bus, display, "sensitive", "Select File", "Cancel")
        press(display, dialog, "ctrl+l")
        x(display, "xdotool", "type", "--delay", "20", path)
        probe(args, bus, display, "text", "Select File", path)
        probe(args, bus, display, "sensitive", "Select File", "Open")
        press(display, dialog, "Return")
        chosen = scene.server.report("chosen")
        check(chosen["files"] == [{"name": "picked file.txt", "size": len(content)}],
              "the chosen file reached the page with its name and size (%s)" % chosen["files"])
        check(run.proc.poll() is None, "the client runs on")
    finally:
        bus.close()


def scenario_drop_element(args, scene):
    """A file dropped on an element of the page that takes drops: the page
    reads nothing of it, in no type (text/html, text/uri-list, text/plain,
    URL), so neither the file's local path nor its file: address; the
    engine gives such a drop no File objects (see the README), so the page
    gets no drop at all. A click after it still reaches the page."""
    folder = os.path.join(scene.home, "Private Finance 2026")
    os.makedirs(folder)
    dropped = write(folder, "tax return.pdf", b"%PDF-1.4\n")
    server = scene.server
    server.page("/", "drop-element.html")
    run = scene.run()
    server.report("ready", timeout=60)
    window = find_window(scene.display.name)
    DragSource(args, scene.display.name, window, dropped).drop((640, 400))
    x(scene.display.name, "xdotool", "mousemove", "--window", window, "640", "400", "click", "1")
    got = server.report("clicked")
    check(got["last"] is None or not [v for v in map(str, [got["last"]["types"], *got["last"]["data"].values()])
                                      if "file:" in v or "Private" in v],
          "the page read no local path or file: address of the drop (%s)" % got["last"])
    check(got["drops"] == 0, "the page's listeners got no drop of a local file (%s)" % got)
    check(run.proc.poll() is None, "the client runs on")
