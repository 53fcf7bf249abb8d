"""What a hostile page cannot do to the user: replace the web application
with an address that is not on the web, or flood the default browser."""
import os
import subprocess

from scene import click, close_window, find_window, frame, record_default_handler
from vanto_test import Failed, check, wait_for

NOTICE = (0x12, 0x31, 0x52)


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
