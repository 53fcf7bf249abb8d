"""When the page's web process goes: the web application comes back by
itself with its stored data, and a page that keeps failing gets the shell's
failure page instead of being reloaded in a loop."""
import http.server
import os
import signal
import threading

from scene import NAVY, SessionBus, click, close_window, descendants, find_window, frame, pixel, press
from scenarios.hostile import probe
from vanto_test import Handler, check, wait_for


def web_processes(run):
    """The engine's web processes among the client's descendants."""
    found = []
    for pid in descendants(run.proc.pid):
        try:
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip().startswith("WebKitWebProces"):
                    found.append(pid)
        except OSError:
            pass
    return found


def kill_web_processes(run):
    pids = web_processes(run)
    check(pids, "the client has a web process")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    wait_for(lambda: not any(os.path.exists("/proc/%d/stat" % p) and not zombie(p) for p in pids), 30,
             "the web processes to end")


def zombie(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def scenario_renderer(args, scene):
    """SIGKILL to the web process, twice: each time the web application
    loads again by itself, its localStorage intact, and the client runs on.
    The third failure within the minute shows the failure page (navy, like
    the loader page); F5 on it starts the web application again."""
    server = scene.server
    server.page("/", "renderer.html")
    run = scene.run()
    first = server.report("loaded", timeout=60)
    check(first["before"] is None and first["loads"] == 1, "a fresh start stores its first load (%s)" % first)
    display = scene.display.name
    window = find_window(display)

    for loads in (2, 3):
        kill_web_processes(run)
        page = server.report("loaded", timeout=30)
        check(page["before"] == str(loads - 1) and page["loads"] == loads,
              "after the web process was killed the web application is back with its localStorage (%s)" % page)
        check(run.proc.poll() is None, "the client still runs after the web process was killed")

    # The third failure within a minute: the failure page, not a reload.
    left, top, _, _ = frame(display, window)
    requests = server.count("/")
    kill_web_processes(run)
    wait_for(lambda: pixel(display, left + 20, top + 200) == NAVY, 30, "the failure page (navy)")
    check(server.count("/") == requests, "the failure page shows without asking for the web application again")
    check(run.proc.poll() is None, "the client still runs behind the failure page")
    press(display, window, "F5")
    page = server.report("loaded", timeout=30)
    check(page["before"] == "3" and page["loads"] == 4, "F5 on the failure page brings the web application back (%s)"
          % page)
    close_window(args, display, run)


class FileRedirect:
    """Another site, 127.0.0.2:3002, whose every page redirects to a file:
    address. For each request, in order: its path, and how many loads of
    the web application `app_loads` counted when it came."""

    def __init__(self, app_loads):
        self.asked = []
        asked = self.asked

        class Page(Handler):
            def do_GET(self):
                asked.append((self.path, app_loads()))
                self.reply(302, [("Location", "file:///etc/hostname")], b"")
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.2", 3002), Page)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def scenario_renderer_file_frame(args, scene):
    """The web application holds a frame of another site that redirects to
    a file: address, which ends the web process on every load (WebKitGTK
    2.50). The recovery rule loads the web application three times, then
    shows the failure page; its Retry loads the web application's address,
    never the frame's: the frame is asked for only after each load of the
    web application, and after three more ends the failure page is back."""
    server = scene.server
    elsewhere = FileRedirect(lambda: server.count("/"))
    server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8"), ("Cache-Control", "no-store")],
                          b'<!doctype html><title>VANTO AI</title><iframe src="http://127.0.0.2:3002/frame"></iframe>')
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        display = scene.display.name
        find_window(display)
        ends = lambda: run.stderr().count("the page's web process crashed")
        for loads in (3, 6):
            probe(args, bus, display, "page-text", r"VANTO AI keeps stopping\.")
            check(ends() == loads and server.count("/") == loads
                  and elsewhere.asked == [("/frame", n) for n in range(1, loads + 1)],
                  "%d ends, each of a load of the web application and then its frame, then the failure page "
                  "(%d, %d, %s)" % (loads, ends(), server.count("/"), elsewhere.asked))
            check(run.proc.poll() is None, "the client runs behind the failure page")
            if loads == 3:
                probe(args, bus, display, "press", "Retry")
                wait_for(lambda: server.count("/") > loads, 30, "Retry to load the web application")
        close_window(args, display, run)
    finally:
        bus.close()
        elsewhere.close()


def scenario_unresponsive(args, scene):
    """A page that hangs gets the bar with Wait and Reload over its top;
    Enter (Reload has the focus) ends its web process and the web
    application loads again with its localStorage, and the bar goes."""
    server = scene.server
    server.page("/", "renderer.html")
    run = scene.run()
    check(server.report("loaded", timeout=60)["loads"] == 1, "the web application is up")
    display = scene.display.name
    window = find_window(display)
    left, top, _, _ = frame(display, window)
    white = lambda: pixel(display, left + 3, top + 3) == (255, 255, 255)
    wait_for(white, 30, "the page painted, nothing over its top")
    click(display, window)
    wait_for(lambda: not white(), 60, "the not-responding bar over the page")
    check(run.proc.poll() is None, "the client runs while the page hangs")
    press(display, window, "Return")
    page = server.report("loaded", timeout=30)
    check(page["before"] == "1" and page["loads"] == 2, "Reload brings the web application back (%s)" % page)
    wait_for(white, 30, "the bar to go")
    close_window(args, display, run)
