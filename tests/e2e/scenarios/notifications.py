"""A notification of the web application reaches the desktop's notification
service, and clicking it there brings the window back."""
import importlib.util
import json
import os
import queue
import subprocess
import sys
import threading

from scene import SessionBus, click, close_window, find_window, focused_window, press, x
from vanto_test import check, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
# The service needs GLib's introspection bindings (python3-gi), which the
# system's Python has where another one runs the tests.
PYTHON = sys.executable if importlib.util.find_spec("gi") else "/usr/bin/python3"


def scenario_notifications(args, scene):
    """Once permitted, new Notification() goes to a recording notification
    service on a private session bus with its title, body, the client's name
    and icon; the service's click raises the window and fires the page's
    onclick; the service closing it fires onclose."""
    bus = SessionBus()
    service = subprocess.Popen([PYTHON, os.path.join(HERE, "..", "notification_service.py")],
                               env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address},
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    events = queue.Queue()
    threading.Thread(target=lambda: [events.put(json.loads(line)) for line in service.stdout], daemon=True).start()
    try:
        check(events.get(timeout=20).get("ready"), "the notification service is on the bus")
        server = scene.server
        server.page("/", "notification.html")
        run = scene.run(bus=bus.address)
        server.report("ready", timeout=60)
        display = scene.display.name
        window = find_window(display)
        click(display, window)
        dialog = wait_for(lambda: x(display, "xdotool", "search", "--onlyvisible", "--name",
                                    "^Permission request$", check_rc=False).split(), 15, "the permission question")[0]
        press(display, dialog, "alt+a")
        check(server.report("permission") == "granted", "the notification permission is granted")

        shown = events.get(timeout=20).get("notify")
        check(shown is not None, "the service got a notification")
        check(shown["summary"] == "Build finished" and shown["body"] == "All 12 checks passed.",
              "it carries the title and the body (%s)" % shown)
        check(shown["app_name"] == "VANTO AI", "it names the client (%s)" % shown["app_name"])
        check(shown["app_icon"] == "ai.vanto.desktop" and shown["desktop_entry"] == "ai.vanto.desktop",
              "it names the client's icon and desktop entry (%s)" % shown)
        check(shown["image_size"] == [32, 32], "it carries the client's icon (%s)" % shown["image_size"])
        check("default" in shown["actions"][::2], "it can be clicked (%s)" % shown["actions"])
        server.report("shown")

        root = int(x(display, "xwininfo", "-root").split("Window id:")[1].split()[0], 16)
        x(display, "xdotool", "windowfocus", str(root))
        check(focused_window(display) != int(window), "the window has lost the focus")
        service.stdin.write("click %d\n" % shown["id"])
        service.stdin.flush()
        server.report("clicked")
        wait_for(lambda: focused_window(display) == int(window), 10, "the window to come to the front")
        server.report("closed")
        check(run.proc.poll() is None, "the client still runs")
        close_window(args, display, run)
    finally:
        service.stdin.close()
        service.wait(10)
        bus.close()
