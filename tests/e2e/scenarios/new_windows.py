"""Windows the web application opens for itself: a sign-in popup on another
origin, its own pages (target=_blank, a middle click, an empty window it
fills), a download through a new window, a burst from one click, and the
end of the client with such windows open."""
import json
import os
import subprocess

from scene import click, close_window, find_window, frame, record_default_handler, x
from vanto_test import REFUSAL, check, wait_for


def client_windows(display, run):
    """The client's visible windows."""
    out = x(display, "xdotool", "search", "--onlyvisible", "--pid", str(run.proc.pid), check_rc=False)
    return out.split()


def window_gone(display, title):
    out = x(display, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % title, check_rc=False)
    return not out.split()


def click_in(display, window, at=(640, 420), button="1"):
    """A click in `window` once it is in front of the windows over it, as a
    user brings it there."""
    x(display, "xdotool", "windowraise", window)
    click(display, window, at, button)


def recorded(record):
    return open(record).read().splitlines() if os.path.exists(record) else []


def scenario_new_windows_signin(args, scene):
    """A sign-in popup on another origin opens in a window of the client,
    sized as asked and over the main window, keeps window.opener, is
    refused every bridge command, posts its token back and closes itself;
    nothing goes to the default browser."""
    record = record_default_handler(scene.home, ("http", "https"))
    server = scene.server
    server.page("/", "signin-app.html")
    server.page("/signin.html", "signin.html")
    run = scene.run()
    server.report("ready", timeout=60)
    display = scene.display.name
    main = find_window(display)
    click(display, main)
    check(server.report("opened")["window"], "window.open gave the page its popup")
    popup = server.report("popup")
    check(popup["opener"] and popup["origin"] == "http://127.0.0.1:3001",
          "the popup shows the identity provider's page and keeps its opener (%s)" % popup)
    check(popup["bridge"] == {"outcome": "rejected", "value": REFUSAL.format("plugin:app|version")},
          "the popup's bridge request is refused with the usual text (%s)" % popup["bridge"])
    heard = server.report("heard")
    check(heard == {"origin": "http://localhost:3001", "data": "challenge-7", "fromOpener": True},
          "the opener's message reached the popup (%s)" % heard)
    window = find_window(display, "Sign in")
    _, _, width, height = frame(display, window)
    check((width, height) == (480, 640), "the popup has the size its features ask for (%dx%d)" % (width, height))
    ml, mt, mw, mh = frame(display, main)
    pl, pt, _, _ = frame(display, window)
    check(abs((pl + width // 2) - (ml + mw // 2)) <= 1 and abs((pt + height // 2) - (mt + mh // 2)) <= 1,
          "the popup is centred over the main window (%s over %s)" % ((pl, pt), (ml, mt, mw, mh)))
    click(display, window, at=(240, 320))
    token = server.report("token")
    message = token["token"]
    check(message["token"] == "token-42" and token["origin"] == "http://127.0.0.1:3001" and token["fromPopup"],
          "the web application received the popup's token from the popup (%s)" % token)
    check(message["pageHeight"] < 640, "the origin bar above the other origin's page took its height (%s)"
          % message["pageHeight"])
    wait_for(lambda: window_gone(display, "Sign in"), 30, "the popup to close itself")
    check(client_windows(display, run) == [main], "the main window is the client's only one")
    check(not recorded(record), "nothing reached the default browser (%s)" % recorded(record))
    close_window(args, display, run)


class OwnPages:
    """The web application's page with a plan of new windows, one per click
    on its upper half (own-pages.html), a same-window link on its lower
    half, and a session cookie; the default browser records what it gets."""

    def __init__(self, scene, plan):
        self.record = record_default_handler(scene.home, ("http", "https"))
        self.server = server = scene.server
        server.page("/", "own-pages.html", headers=[("Set-Cookie", "session=s3cret; Path=/; HttpOnly")])
        for name in ("page", "notebook", "other"):
            server.page("/%s.html" % name, "%s.html" % name)
        server.routes["/api/new"] = (200, [("Content-Type", "application/json")], b"{}")
        server.routes["/plan"] = (200, [("Content-Type", "application/json")], json.dumps(plan).encode())
        self.run = scene.run()
        self.ready = server.report("ready", timeout=60)
        self.display = scene.display.name
        self.main = find_window(self.display)

    def next(self, step):
        click_in(self.display, self.main, at=(640, 200))
        got = self.server.report("step")
        check(got["step"] == step and got["href"] == self.ready["href"],
              "a click on the application asked for its %s window (%s)" % (step, got))

    def cookie_of(self, path):
        headers = [h for p, h in self.server.requests if p == path]
        return headers[-1].get("Cookie") if headers else None

    def windows(self):
        return client_windows(self.display, self.run)


def scenario_new_windows_blank_link(args, scene):
    """A same-origin target=_blank link opens a window of the client whose
    request carries the session cookie; the main window keeps the
    application."""
    app = OwnPages(scene, ["blank"])
    app.next("blank")
    page = app.server.report("page")
    check(page["href"] == "http://localhost:3001/page.html" and not page["opener"],
          "the link's page is in a window of its own, without an opener (%s)" % page)
    find_window(app.display, "Own page")
    check(app.cookie_of("/page.html") == "session=s3cret", "its request carried the session cookie (%s)"
          % app.cookie_of("/page.html"))
    click_in(app.display, app.main, at=(640, 200))
    check(app.server.report("step")["index"] == 1, "the main window still shows the application, the same document")
    check(not recorded(app.record), "nothing went to the default browser (%s)" % recorded(app.record))
    close_window(args, app.display, app.run)


def scenario_new_windows_middle_click(args, scene):
    """A middle click, and a Ctrl+click, on a same-window link of the
    application open the link in a window of the client and leave the
    application in place."""
    app = OwnPages(scene, [])
    click_in(app.display, app.main, at=(640, 620), button="2")
    other = app.server.report("other")
    check(other["href"] == "http://localhost:3001/other.html", "the link's page loaded (%s)" % other)
    find_window(app.display, "Other page")
    check(app.cookie_of("/other.html") == "session=s3cret", "in the application's session")
    click_in(app.display, app.main, at=(640, 200))
    step = app.server.report("step")
    check(step["index"] == 0 and step["href"] == app.ready["href"],
          "the main window still shows the application, the same document (%s)" % step)
    check(len(app.windows()) == 2, "the main window and the link's (%s)" % app.windows())
    x(app.display, "xdotool", "windowraise", app.main)
    x(app.display, "xdotool", "mousemove", "--window", app.main, "640", "620")
    x(app.display, "xdotool", "keydown", "ctrl", "click", "1", "keyup", "ctrl")
    check(app.server.report("other")["href"] == "http://localhost:3001/other.html", "the Ctrl+click's page loaded")
    wait_for(lambda: len(app.windows()) == 3, 30, "a window for the Ctrl+click's page")
    click_in(app.display, app.main, at=(640, 200))
    step = app.server.report("step")
    check(step["index"] == 1 and step["href"] == app.ready["href"],
          "after the Ctrl+click the main window still shows the application, the same document (%s)" % step)
    close_window(args, app.display, app.run)


def scenario_new_windows_empty_window(args, scene):
    """An empty window.open() that the opener navigates afterwards, as
    Jupyter opens a notebook, shows its page in a window of the client."""
    app = OwnPages(scene, ["empty"])
    app.next("empty")
    notebook = app.server.report("notebook")
    check(notebook["opener"] and notebook["href"] == "http://localhost:3001/notebook.html",
          "the empty window shows the page its opener gave it, and keeps its opener (%s)" % notebook)
    find_window(app.display, "Notebook")
    check(app.cookie_of("/notebook.html") == "session=s3cret", "its request carried the session cookie")
    check(len(app.windows()) == 2, "the main window and the notebook's (%s)" % app.windows())
    close_window(args, app.display, app.run)


def scenario_new_windows_external_link(args, scene):
    """A link to another origin without an opener still goes to the default
    browser, and no window of the client opens for it."""
    app = OwnPages(scene, ["elsewhere", "blank"])
    app.next("elsewhere")
    lines = wait_for(lambda: recorded(app.record) or None, 30, "the default browser to be asked for the link")
    check(lines == ["http://127.0.0.1:3001/elsewhere"], "the link went to the default browser (%s)" % lines)
    # The next window the application asks for is the next one to show.
    app.next("blank")
    find_window(app.display, "Own page")
    check(len(app.windows()) == 2, "no window opened for the other origin's link (%s)" % app.windows())
    check(app.server.count("/elsewhere") == 0, "the client itself never loaded it")
    close_window(args, app.display, app.run)


def scenario_new_windows_close_main(args, scene):
    """Closing the main window with a popup open closes both and ends the
    client with status 0."""
    app = OwnPages(scene, ["popup"])
    app.next("popup")
    popup = find_window(app.display, "Own page")
    _, _, width, height = frame(app.display, popup)
    check((width, height) == (400, 300), "the popup has the size it asked for (%dx%d)" % (width, height))
    close_window(args, app.display, app.run)
    check(not app.windows(), "no window of the client is left")


NOTICE = (0x12, 0x31, 0x52)  # a notice's background


def scenario_new_windows_bound(args, scene):
    """At most 8 windows pages opened are open at once: one more is dropped,
    and a notice in the window that asked says so."""
    app = OwnPages(scene, ["blank"] * 10)
    for i in range(8):
        app.next("blank")
        app.server.report("page")
        wait_for(lambda: len(app.windows()) == 2 + i, 30, "window %d of the application's pages" % (i + 1))
    app.next("blank")
    left, top, width, height = frame(app.display, app.main)

    def notice():
        x(app.display, "xdotool", "windowraise", app.main)
        row = subprocess.run(["import", "-display", app.display, "-window", "root", "-crop",
                              "%dx1+%d+%d" % (width, left, top + height - 30), "-depth", "8", "rgb:-"],
                             capture_output=True, timeout=30).stdout
        return sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) == NOTICE) > 100
    wait_for(notice, 30, "the notice that the window was dropped")
    app.next("blank")
    check(app.server.count("/page.html") == 8, "the pages of the 9th and 10th asks never loaded (%d loads)"
          % app.server.count("/page.html"))
    check(len(app.windows()) == 9, "the main window and 8 more (%s)" % app.windows())
    close_window(args, app.display, app.run)


def scenario_new_windows_download(args, scene):
    """A download through a new window lands in Downloads, and the window
    that opened for it closes again."""
    folder = os.path.join(scene.home, "Downloads")
    server = scene.server
    server.page("/", "download-window.html")
    body = b"name,size\nreport,42\n"
    server.routes["/files/report.csv"] = (200, [("Content-Type", "text/csv"),
                                                ("Content-Disposition", 'attachment; filename="report.csv"')], body)
    run = scene.run()
    server.report("ready", timeout=60)
    display = scene.display.name
    main = find_window(display)
    click(display, main)
    server.report("clicked")
    target = os.path.join(folder, "report.csv")
    wait_for(lambda: os.path.exists(target), 60, "the download to land in Downloads")
    check(open(target, "rb").read() == body, "the download is whole")
    wait_for(lambda: client_windows(display, run) == [main], 30, "the window opened for the download to close")
    check(server.count("/files/report.csv") == 1, "the file was asked for once")
    close_window(args, display, run)


def scenario_new_windows_burst(args, scene):
    """One click that calls window.open a thousand times gives one window of
    the client, and the client keeps answering."""
    server = scene.server
    server.page("/", "burst.html")
    server.page("/page.html", "page.html")
    run = scene.run()
    server.report("ready", timeout=60)
    display = scene.display.name
    main = find_window(display)
    click(display, main)
    burst = server.report("burst")
    check(burst["given"] == 1, "one of the thousand requests got its window (%s)" % burst)
    page = server.report("page")
    check(page["href"] == "http://localhost:3001/page.html?0", "the first request's page is in it (%s)" % page)
    find_window(display, "Own page")
    click_in(display, main)
    check(server.report("alive")["clicks"] == 2, "the main window's page still answers a click")
    check(len(client_windows(display, run)) == 2, "the main window and one more (%s)" % client_windows(display, run))
    check(server.count("/page.html") == 1, "one page was loaded (%d)" % server.count("/page.html"))
    close_window(args, display, run)
