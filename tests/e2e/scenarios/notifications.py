"""A notification of the web application reaches the desktop's notification
service, and clicking it there brings the window back."""
import importlib.util
import json
import os
import queue
import subprocess
import sys
import threading
import urllib.parse

from scene import SessionBus, click, close_window, find_window, focused_window, press, x
from vanto_test import check, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
# The service needs GLib's introspection bindings (python3-gi), which the
# system's Python has where another one runs the tests.
PYTHON = sys.executable if importlib.util.find_spec("gi") else "/usr/bin/python3"


class Service:
    """The recording notification service on a private session bus."""

    def __init__(self, *argv):
        self.bus = SessionBus()
        self.proc = subprocess.Popen([PYTHON, os.path.join(HERE, "..", "notification_service.py"), *argv],
                                     env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": self.bus.address},
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.events = queue.Queue()
        threading.Thread(target=lambda: [self.events.put(json.loads(line)) for line in self.proc.stdout],
                         daemon=True).start()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(10)
        self.bus.close()


def notified(args, scene, service, path="/"):
    """The client on the page at `path` of notification.html; a click, and
    Allow in the permission question: the notification the service got."""
    check(service.events.get(timeout=20).get("ready"), "the notification service is on the bus")
    server = scene.server
    server.page("/", "notification.html")
    if path != "/":
        server.routes["/"] = (302, [("Location", path)], b"")
        server.page(path.split("?")[0], "notification.html")
    run = scene.run(bus=service.bus.address)
    server.report("ready", timeout=60)
    display = scene.display.name
    window = find_window(display)
    click(display, window)
    dialog = wait_for(lambda: x(display, "xdotool", "search", "--onlyvisible", "--name",
                                "^Permission request$", check_rc=False).split(), 15, "the permission question")[0]
    press(display, dialog, "alt+a")
    check(server.report("permission") == "granted", "the notification permission is granted")
    shown = service.events.get(timeout=20).get("notify")
    check(shown is not None, "the service got a notification")
    return run, window, shown


def scenario_notifications(args, scene):
    """Once permitted, new Notification() goes to a recording notification
    service on a private session bus with its title, its body after a line
    naming the page's origin, the client's name and icon; the service's
    click raises the window and fires the page's onclick; the service
    closing it fires onclose."""
    service = Service()
    try:
        run, window, shown = notified(args, scene, service)
        server = scene.server
        display = scene.display.name
        check(shown["summary"] == "Build finished" and shown["body"] == "http://localhost:3001\nAll 12 checks passed.",
              "it carries the title, and the body after the page's origin (%s)" % shown)
        check(shown["app_name"] == "VANTO AI", "it names the client (%s)" % shown["app_name"])
        check(shown["app_icon"] == "ai.vanto.desktop" and shown["desktop_entry"] == "ai.vanto.desktop",
              "it names the client's icon and desktop entry (%s)" % shown)
        check(shown["image_size"] == [32, 32], "it carries the client's icon (%s)" % shown["image_size"])
        check("default" in shown["actions"][::2], "it can be clicked (%s)" % shown["actions"])
        server.report("shown")

        root = int(x(display, "xwininfo", "-root").split("Window id:")[1].split()[0], 16)
        x(display, "xdotool", "windowfocus", str(root))
        check(focused_window(display) != int(window), "the window has lost the focus")
        service.proc.stdin.write("click %d\n" % shown["id"])
        service.proc.stdin.flush()
        server.report("clicked")
        wait_for(lambda: focused_window(display) == int(window), 10, "the window to come to the front")
        server.report("closed")
        check(run.proc.poll() is None, "the client still runs")
        close_window(args, display, run)
    finally:
        service.close()


def scenario_notification_markup(args, scene):
    """A service that reads markup in the body gets the page's title and
    body escaped, plain text: no link, no image of a local file, no bold
    line; the body's first line names the page's origin."""
    service = Service("--markup")
    try:
        title = "<b>VANTO AI</b> & you"
        body = "<a href='http://evil.example/'>Sign in again</a><img src='file:///etc/hostname'>"
        path = "/notify?" + urllib.parse.urlencode({"title": title, "body": body})
        run, _, shown = notified(args, scene, service, path)
        check(shown["summary"] == "&lt;b&gt;VANTO AI&lt;/b&gt; &amp; you", "the title is escaped (%s)"
              % shown["summary"])
        check(shown["body"] == "http://localhost:3001\n&lt;a href=&apos;http://evil.example/&apos;&gt;Sign in again"
              "&lt;/a&gt;&lt;img src=&apos;file:///etc/hostname&apos;&gt;",
              "the body is escaped, after the page's origin (%s)" % shown["body"])
        close_window(args, scene.display.name, run)
    finally:
        service.close()
