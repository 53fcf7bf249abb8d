"""What outlives a run: cookies and storage across restarts, the session's
end, kill -9, a second launch."""
import fcntl
import os
import signal
import time

from scene import SessionBus, close_window, find_window, focused_window, kill_9, visible_windows, x
from vanto_test import check, wait_for


def scenario_cookie(args, scene):
    """A cookie set by the web application survives a restart."""
    server = scene.server
    server.page("/", "cookie.html", headers=[("Set-Cookie", "vanto_session=s3cr3t; Max-Age=86400; Path=/")])
    run = scene.run()
    first = server.report("cookie")
    check("vanto_session=s3cr3t" in first["cookie"], "the first run holds the cookie")
    close_window(args, scene.display.name, run)

    server.routes["/"] = (200, [("Content-Type", "text/html")], server.routes["/"][2])
    server.requests.clear()
    run = scene.run()
    server.report("cookie")
    with server.lock:
        sent = [h.get("Cookie", "") for p, h in server.requests if p == "/"]
    check(sent and "vanto_session=s3cr3t" in sent[0], "after a restart the request for / carries the cookie")
    close_window(args, scene.display.name, run)


def serve_storage(args, server, value):
    with open(os.path.join(args.pages, "storage.html"), encoding="utf-8") as f:
        body = f.read().replace("@VALUE@", value).encode()
    server.routes["/"] = (200, [("Content-Type", "text/html; charset=utf-8")], body)


def store(args, scene, value, bus=None):
    """A run of the client whose web application stores `value`; returns the
    run and what the application found of the last session."""
    serve_storage(args, scene.server, value)
    run = scene.run(bus=bus)
    found = scene.server.report("found", timeout=60)
    stored = scene.server.report("stored", timeout=60)
    check(stored == value, "the web application stored %r (%r)" % (value, stored))
    return run, found


def scenario_session_end(args, scene):
    """SIGTERM, SIGINT and SIGHUP close the window as the user would: the
    process ends with 0, and the cookie, localStorage item and IndexedDB
    record the web application stored are there after a restart."""
    previous = None
    for name in ("SIGTERM", "SIGINT", "SIGHUP", None):
        value = "v-" + (name or "closed").lower()
        run, found = store(args, scene, value)
        expect = {"cookie": previous, "local": previous, "idb": previous}
        check(found == expect, "the restarted client finds %r (%r)" % (expect, found))
        if name is None:
            close_window(args, scene.display.name, run)
            break
        run.proc.send_signal(getattr(signal, name))
        status = run.wait(60)
        check(status == 0, "%s ends the process with status 0 (got %s)" % (name, status))
        check(run.stderr() == "", "nothing on stderr (%r)" % run.stderr())
        previous = value


def scenario_kill_9(args, scene):
    """What survives a kill -9 of the client at a given time after the web
    application stored it (the engine's processes end with it): printed, one
    line per delay, and checked against docs/session-end.md's table: all
    three, even at once."""
    survived = {}
    for delay in (0.0, 1.0, 5.0):
        value = "k-%g" % delay
        run, _ = store(args, scene, value)
        time.sleep(delay)
        kill_9(run)
        check_run, found = store(args, scene, "k-check")
        survived[delay] = sorted(k for k, v in found.items() if v == value)
        print("  kill -9 %.0f s after storing: survived %s" % (delay, survived[delay]), flush=True)
        kill_9(check_run)
        check(survived[delay] == ["cookie", "idb", "local"],
              "a kill -9 %g s after storing loses nothing (kept %s)" % (delay, survived[delay]))


def data_folder(scene):
    """The engine's data folder of the client run in `scene`."""
    return os.path.join(scene.home, "data", "ai.vanto.desktop")


def take_engine_lock(scene, what):
    """The data folder's engine.lock, held by the test as an earlier
    launch's engine would hold it, once it is free: the engine's processes
    of the client that held the folder last hold it until they have ended."""
    folder = data_folder(scene)
    os.makedirs(folder, exist_ok=True)
    lock = open(os.path.join(folder, "engine.lock"), "a")

    def taken():
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False
    wait_for(taken, 60, what)
    return lock


def scenario_second_launch(args, scene):
    """With a session bus a second launch brings the running window to the
    front and ends with status 0; without one both run, and only the first
    writes the data folder."""
    display = scene.display.name
    stored = lambda value: {"cookie": value, "local": value, "idb": value}
    nothing = stored(None)
    bus = SessionBus()
    try:
        first, _ = store(args, scene, "with-bus", bus=bus.address)
        window = find_window(display)
        root = int(x(display, "xwininfo", "-root").split("Window id:")[1].split()[0], 16)
        x(display, "xdotool", "windowfocus", str(root))
        check(focused_window(display) != int(window), "the first window has lost the focus")
        second = scene.run(bus=bus.address)
        status = second.wait(60)
        check(status == 0, "the second launch ends with status 0 (got %s)" % status)
        check(second.stderr() == "", "the second launch prints nothing (%r)" % second.stderr())
        wait_for(lambda: focused_window(display) == int(window), 60, "the first window to come to the front")
        check(visible_windows(display) == [window], "one window, the first's (%s)" % visible_windows(display))
        check(first.proc.poll() is None, "the first client still runs")
        close_window(args, display, first)
        # The session outlives its programs: the engine's processes, which
        # are on the bus too and end when it goes, finish writing first.
        take_engine_lock(scene, "the first client's engine to end").close()
    finally:
        bus.close()

    first, found = store(args, scene, "first")
    check(found == stored("with-bus"), "without a bus the first launch has the data folder (%r)" % found)
    second, found = store(args, scene, "second")
    check(found == nothing, "the second launch without a bus starts from nothing (%r)" % found)
    check("another instance uses" in second.stderr() and "keeps no data" in second.stderr(),
          "the second launch says it keeps no data (%r)" % second.stderr())
    windows = wait_for(lambda: len(visible_windows(display)) == 2 and visible_windows(display), 60, "two windows")
    for w in windows:
        x(display, args.xprobe, "close", w)
    for run in (first, second):
        status = run.wait(60)
        check(status == 0, "each client ends with status 0 when its window closes (got %s)" % status)
    last, found = store(args, scene, "last")
    check(found == stored("first"), "the data folder holds the first launch's data, not the second's (%r)" % found)
    close_window(args, display, last)


def waiting_for_lock(pid):
    """Whether a thread of process `pid` waits for a file lock (/proc/locks
    marks a waiting request with "->")."""
    with open("/proc/locks") as f:
        return any("->" in line and line.split("->")[1].split()[3] == str(pid) for line in f)


def scenario_earlier_engine(args, scene):
    """The engine's processes outlive their client while they write what
    they hold: a launch waits for an earlier launch's to let go of the data
    folder before it reads it, and gives up waiting on one that never does
    after 10 s. The test's own lock plays that earlier engine."""
    folder = data_folder(scene)
    with take_engine_lock(scene, "the engine lock of a new folder"):
        serve_storage(args, scene.server, "after-wait")
        run = scene.run()
        wait_for(lambda: waiting_for_lock(run.proc.pid), 60, "the client to wait for the earlier engine's lock")
        check(scene.server.count("/") == 0, "nothing is loaded while the earlier engine holds the folder")
    found = scene.server.report("found")
    check(scene.server.report("stored") == "after-wait", "once it lets go the web application runs and stores")
    check(found == {"cookie": None, "local": None, "idb": None}, "the folder was new (%r)" % found)
    check(run.stderr() == "", "nothing on stderr (%r)" % run.stderr())
    close_window(args, scene.display.name, run)

    with take_engine_lock(scene, "the last run's engine to end"):
        run, found = store(args, scene, "beside")
        check(found == {"cookie": "after-wait", "local": "after-wait", "idb": "after-wait"},
              "the last run's engine wrote everything before it let go (%r)" % found)
        check("an earlier run's engine still uses %s after 10 s; starting beside it" % folder in run.stderr(),
              "a launch that gave up waiting says so (%r)" % run.stderr())
    close_window(args, scene.display.name, run)


def scenario_lock_unusable(args, scene):
    """A data folder whose lock file cannot be opened (here a folder stands
    where the file goes; as root, permissions would not stop the client):
    the client still runs, keeps its data in memory, and says why, not that
    another instance runs."""
    lock = os.path.join(data_folder(scene), "instance.lock")
    os.makedirs(lock)
    run, _ = store(args, scene, "unlocked")
    said = wait_for(lambda: "keeps no data" in run.stderr() and run.stderr(), 20, "the report on stderr")
    check("cannot open the lock file %s: Is a directory" % lock in said and "another instance" not in said,
          "the real reason is on stderr (%r)" % said)
    close_window(args, scene.display.name, run)
