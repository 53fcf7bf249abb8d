"""What a screen reader sees: with an accessibility bus on the session, the
window and the page's controls are in the accessibility tree, and a button
pressed through it is a click for the page."""
import os
import subprocess

from scene import SessionBus, close_window
from vanto_test import check

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y_probe.py")


def scenario_accessibility(args, scene):
    """On a private session bus, where the accessibility bus starts on
    demand, the window is in the tree under the title "VANTO AI"; the page's
    button "Send message" is found by its name and pressed through the
    Action interface; the page sees the click."""
    scene.server.page("/", "accessibility.html")
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        scene.server.report("ready", timeout=60)
        env = {**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address, "DISPLAY": scene.display.name}
        env.pop("NO_AT_BRIDGE", None)
        probe = subprocess.run([args.system_python, PROBE, "press", "VANTO AI", "Send message"], env=env,
                               capture_output=True, text=True, timeout=120)
        said = probe.stdout.splitlines()
        check(probe.returncode == 0 and said[-1:] == ["pressed"],
              "the probe found the window and the button and pressed it (%s%s)" % (said, probe.stderr[-500:]))
        check(said[0] == "window vanto-ai", "the window belongs to the client in the tree (%s)" % said[0])
        pressed = scene.server.report("pressed")
        check(pressed == {"button": "Send message"}, "the page saw the click on Send message (%s)" % pressed)
        close_window(args, scene.display.name, run)
    finally:
        bus.close()
