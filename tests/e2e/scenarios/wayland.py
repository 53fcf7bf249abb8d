"""The client on GTK's Wayland backend, under Weston's headless backend: no
X server, no screen, no pointer or keyboard. Nothing here can look at the
window from outside; what the client does shows in what reaches the test
server, in the session bus's traffic and in how the process ends. SIGTERM
closes the window as the user would (see the README's exit statuses)."""
import os
import signal
import subprocess
import threading

from scene import Server, SessionBus
from scenarios.web_app import Resetter
from vanto_test import REFUSAL, Failed, check, wait_for

# GTK's message on a display without a seat, from gtk_init (the README's Sessions).
GTK_MESSAGES = ("gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed",)


def criticals(run):
    """What the run printed beside GTK's known messages."""
    return [l for l in run.stderr().splitlines() if l.strip() and not any(known in l for known in GTK_MESSAGES)]


def close(run):
    run.proc.send_signal(signal.SIGTERM)
    status = run.wait(30)
    check(status == 0, "SIGTERM closes the window and the process ends with status 0 (got %s)" % status)
    check(criticals(run) == [], "nothing printed beside GTK's message on the seat (%s)" % criticals(run))


def scenario_wayland_launch(args, scene):
    """Nothing answers at first: the offline page tries again after 1 s and
    2 s; the web application comes up and replaces it at history length 1;
    the bridge refuses it every command; SIGTERM ends the run with 0."""
    scene.server.close()
    resetter = Resetter()
    run = scene.run()
    wait_for(lambda: len(resetter.times) >= 3 or run.proc.poll() is not None, 40,
             "three attempts on the web application's address")
    check(run.proc.poll() is None, "the client runs on Wayland (%s)" % run.stderr()[-2000:])
    gaps = [round(b - a, 1) for a, b in zip(resetter.times, resetter.times[1:])]
    check(0.9 <= gaps[0] <= 3.5 and 1.8 <= gaps[1] <= 4.5 and gaps[0] < gaps[1],
          "the offline page tries again about 1 s, then 2 s later (%s)" % gaps)
    resetter.close()

    server = Server(args.pages)
    scene.server = server
    server.page("/", "refusals.html")
    server.file("/granted-keys.json", os.path.join(args.pages, "..", "granted-keys.json"), "application/json")
    results = server.report("refusals", timeout=60)
    wrong = [r for r in results if r["outcome"] != "rejected" or r["value"] != REFUSAL.format(r["key"])]
    check(results and not wrong, "the web application came up and every command it asked for was refused "
          "(%d answers, wrong: %s)" % (len(results), wrong[:3]))
    close(run)


def watch_activations(bus):
    """dbus-monitor on `bus` for the application's Activate (GIO's org.gtk.Application)."""
    monitor = subprocess.Popen(
        ["dbus-monitor", "--address", bus.address, "--monitor",
         "type='method_call',member='Activate'"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines = []
    started = threading.Event()
    def read():
        for line in monitor.stdout:
            lines.append(line)
            started.set()  # it says which name it took first
    threading.Thread(target=read, daemon=True).start()
    if not started.wait(30):
        raise Failed("dbus-monitor did not start")
    return monitor, lines


def scenario_wayland_second_launch(args, scene):
    """A second launch in the session hands over to the first through the
    application's activation, carrying the launcher's startup notification
    id, and ends with 0; the first keeps its one window and its page."""
    scene.server.page("/", "refusals.html")
    scene.server.file("/granted-keys.json", os.path.join(args.pages, "..", "granted-keys.json"), "application/json")
    bus = SessionBus()
    monitor = None
    try:
        first = scene.run(bus=bus.address)
        scene.server.report("refusals", timeout=60)
        monitor, lines = watch_activations(bus)
        token = "vanto-launch-%d_TIME0" % os.getpid()
        second = scene.run(bus=bus.address, extra_env={"DESKTOP_STARTUP_ID": token})
        status = second.wait(30)
        check(status == 0, "the second launch ends with status 0 (got %s)" % status)
        check(criticals(second) == [], "the second launch prints nothing beside GTK's (%r)" % second.stderr())
        try:
            call = wait_for(lambda: "".join(lines) if token in "".join(lines) else None, 10,
                            "the activation carrying the startup id on the bus")
        except Failed:
            raise Failed("no activation carrying the startup id on the bus; it saw: %s" % "".join(lines)[-1500:])
        check("desktop-startup-id" in call, "the activation names it the desktop startup id")
        check(first.proc.poll() is None and scene.server.count("/") == 1,
              "the first client runs on with the page it had")
        close(first)
    finally:
        if monitor is not None:
            monitor.terminate()
            monitor.wait(10)
        bus.close()
