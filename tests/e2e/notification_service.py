#!/usr/bin/env python3
"""A recording desktop notification service (org.freedesktop.Notifications)
on the session bus at DBUS_SESSION_BUS_ADDRESS, for the tests.

Writes one JSON line per event to stdout: {"ready": true} once it owns the
name, then {"notify": {...}} for each Notify call and {"close": id} for each
CloseNotification. Reads commands from stdin, one a line: "click <id>" emits
ActionInvoked(id, "default") and then NotificationClosed(id, 2), as a
service does when a notification is clicked. With --markup it says it reads
markup in the body ("body-markup"), as most desktops' services do."""
import json
import sys
import threading

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = """
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>
"""


def say(event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    last_id = [0]

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
            last_id[0] += 1
            ident = replaces or last_id[0]
            image = hints.get("image-data")
            say({"notify": {"id": ident, "app_name": app_name, "app_icon": icon, "summary": summary, "body": body,
                            "actions": actions, "desktop_entry": hints.get("desktop-entry"),
                            "image_size": list(image[:2]) if image else None}})
            invocation.return_value(GLib.Variant("(u)", (ident,)))
        elif method == "CloseNotification":
            say({"close": parameters.unpack()[0]})
            invocation.return_value(None)
        elif method == "GetCapabilities":
            capabilities = ["actions", "body"] + (["body-markup"] if "--markup" in sys.argv[1:] else [])
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("recorder", "vanto tests", "1", "1.2")))

    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object(PATH, node.interfaces[0], on_call, None, None)

    def emit(name, signature, values):
        bus.emit_signal(None, PATH, NAME, name, GLib.Variant(signature, values))

    def command(line):
        words = line.split()
        if words and words[0] == "click":
            ident = int(words[1])
            emit("ActionInvoked", "(us)", (ident, "default"))
            emit("NotificationClosed", "(uu)", (ident, 2))
        return False

    def read_commands():
        for line in sys.stdin:
            GLib.idle_add(command, line)
        GLib.idle_add(loop.quit)

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, lambda *a: say({"ready": True}),
                                   lambda *a: loop.quit())
    threading.Thread(target=read_commands, daemon=True).start()
    loop.run()


if __name__ == "__main__":
    main()
