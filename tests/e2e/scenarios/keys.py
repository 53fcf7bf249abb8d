"""The window's keys and its close: the page has every key first, the
shell acts on what the page let pass (find bar, reload, print, history);
a close by the user asks a page with unsaved work, the session's end never
does."""
import os
import signal
import subprocess

from scene import SessionBus, Watcher, click, find_window, frame, pixel, press, x
from vanto_test import Failed, check, wait_for


def other_window_mapped(watcher, window, timeout=60):
    """The id of the next top-level window mapped that is not `window`."""
    while True:
        line = watcher.next(timeout)
        if line is None:
            raise Failed("no window of the client's own came up beside the main window within %d s" % timeout)
        kind, _, shown = line.partition(" ")
        if kind == "map" and int(shown, 16) != int(window):
            return shown


def unmapped(watcher, shown, timeout=60):
    """Waits for `shown` to go; the lines before it."""
    return watcher.until("unmap " + shown, timeout)


def window_name(display, window):
    return x(display, "xdotool", "getwindowname", str(int(window, 16))).strip()


PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y_probe.py")


def labels(args, scene, bus, command, pattern):
    """What the accessibility probe says of the labels of the question (a
    message dialog, which the tree names by its kind)."""
    env = {**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address, "DISPLAY": scene.display.name}
    env.pop("NO_AT_BRIDGE", None)
    probe = subprocess.run([args.system_python, PROBE, command, "Question", pattern], env=env,
                           capture_output=True, text=True, timeout=120)
    check(probe.returncode == 0, "%s %r (%s%s)" % (command, pattern, probe.stdout[-300:], probe.stderr[-300:]))
    return probe.stdout.splitlines()[1:]


def draft_typed(scene, window):
    """The leave page with a draft typed into its text area."""
    display = scene.display.name
    click(display, window, (200, 100))
    x(display, "xdotool", "type", "--delay", "30", "draft")
    while scene.server.report("typed")["value"] != "draft":
        pass


def scenario_close_asks(args, scene):
    """The window manager's close on a page with an unsaved draft and a
    beforeunload handler: the shell's question (its own words, not the
    page's) comes up and the window stays; Stay keeps it, with the draft;
    F5 asks the same and Stay keeps the page; Leave closes the window, and
    the run ends with 0."""
    server = scene.server
    server.page("/", "leave.html")
    bus = SessionBus()
    run = scene.run(bus=bus.address, accessibility=True)
    server.report("ready")
    display = scene.display.name
    window = find_window(display)
    draft_typed(scene, window)
    watcher = Watcher(args.xprobe, display)
    try:
        x(display, args.xprobe, "close", window)
        question = other_window_mapped(watcher, window)
        check(window_name(display, question) == "VANTO AI", "the question is the client's")
        server.report("asked")
        check(labels(args, scene, bus, "label", r"Leave this page\?") == ["label Leave this page?"],
              "the question asks in the client's words")
        labels(args, scene, bus, "label", r"Changes you made may not be saved\.")
        labels(args, scene, bus, "no-label", r".*choose Leave.*")
        press(display, question, "Escape")
        seen = unmapped(watcher, question)
        seen += watcher.settled()
        check("unmap " + hex(int(window)) not in seen and run.proc.poll() is None,
              "Stay (Esc) keeps the window and the run (%s)" % seen)
        # A reload asks the same question, in the same words.
        press(display, window, "F5")
        question = other_window_mapped(watcher, window)
        server.report("asked")
        labels(args, scene, bus, "label", r"Leave this page\?")
        press(display, question, "Escape")
        unmapped(watcher, question)
        click(display, window, (200, 100))
        x(display, "xdotool", "type", "x")
        check(server.report("typed")["value"] == "draftx", "Stay keeps the page, with the draft")
        x(display, args.xprobe, "close", window)
        question = other_window_mapped(watcher, window)
        press(display, question, "alt+l")
        status = run.wait(60)
        check(status == 0, "Leave closes the window and ends the run with 0 (got %s)" % status)
    finally:
        watcher.close()
        bus.close()


def scenario_close_asks_session_end(args, scene):
    """SIGTERM while the leave question is up ends the run at once, with 0:
    the session's end never waits on a question."""
    server = scene.server
    server.page("/", "leave.html")
    run = scene.run()
    server.report("ready")
    display = scene.display.name
    window = find_window(display)
    draft_typed(scene, window)
    watcher = Watcher(args.xprobe, display)
    try:
        x(display, args.xprobe, "close", window)
        other_window_mapped(watcher, window)
        run.proc.send_signal(signal.SIGTERM)
        status = run.wait(60)
        check(status == 0, "SIGTERM ends the run with 0 (got %s)" % status)
    finally:
        watcher.close()


def caught_up(server, display, window, watcher):
    """Returns once the window has dealt with every key pressed before, and
    the display has done all the client drew for them; the lines the watcher
    printed meanwhile. The shell's script tells the window of a key the page
    let pass in a task queued behind the key's own, after the engine's
    answer for it and before the page's next key; the engine hands the page
    a key only once the window has taken its answer for the one before. So
    when the second of two keys typed after them reaches the page, the
    window has heard all it would of the keys before, and a find bar opened
    for one of them would have the keyboard (the key would not have reached
    the page). The mark then maps after all the client drew before it."""
    for _ in range(2):
        press(display, window, "n")
        try:
            got = server.report("typed")
        except Failed as e:
            raise Failed("%s: a key typed after the prevented ones no longer reaches the page "
                         "(a find bar took the keyboard?)" % e)
        check(got == {"key": "n", "loads": 1}, "the page still has the keyboard, not reloaded (%s)" % got)
    return watcher.settled()


def scenario_page_keys(args, scene):
    """A page that prevents Ctrl+F, F5, Ctrl+R and Ctrl+P receives them and
    nothing else happens: no find bar, no reload, no print dialog. Once it
    lets them pass, F5 and Ctrl+R reload, Ctrl+F opens the find bar and
    Ctrl+P the print dialog."""
    server = scene.server
    server.page("/", "keys.html")
    run = scene.run(extra_env=opens_print_dialog())
    check(server.report("ready") == {"loads": 1, "prevent": True}, "the page prevents the keys")
    display = scene.display.name
    window = find_window(display)
    left, top, _, _ = frame(display, window)
    white = lambda: pixel(display, left + 3, top + 3) == (255, 255, 255)
    wait_for(white, 30, "the page painted at the window's top, no bar above it")
    watcher = Watcher(args.xprobe, display)
    try:
        for keys, key in (("ctrl+f", "f"), ("F5", "F5"), ("ctrl+r", "r"), ("ctrl+p", "p")):
            press(display, window, keys)
            got = server.report("keydown")
            check(got["key"] == key and got["prevented"] and got["loads"] == 1,
                  "the page receives %s and prevents it (%s)" % (keys, got))
            shown = caught_up(server, display, window, watcher)
            check(white(), "%s, prevented, opened no find bar" % keys)
            check(not [line for line in shown if line.startswith("map ")],
                  "%s, prevented, opened no window (the print dialog)" % keys)
        press(display, window, "u")
        check(server.report("prevent") == {"prevent": False, "loads": 1}, "no prevented key reloaded the page")

        for keys, loads in (("F5", 2), ("ctrl+r", 3)):
            press(display, window, keys)
            check(server.report("ready")["loads"] == loads, "%s, let pass, reloads the page" % keys)
        press(display, window, "ctrl+f")
        wait_for(lambda: not white(), 30, "Ctrl+F, let pass, to open the find bar")
        press(display, window, "Escape")
        wait_for(white, 30, "the find bar to go")
        press(display, window, "ctrl+p")
        dialog = other_window_mapped(watcher, window)
        check(window_name(display, dialog) == "Print", "Ctrl+P, let pass, opens the print dialog")
        press(display, dialog, "Escape")
        unmapped(watcher, dialog)
    finally:
        watcher.close()
    x(display, args.xprobe, "close", window)
    status = run.wait(60)
    check(status == 0, "closing the window ends the run with 0 (got %s)" % status)


def scenario_print(args, scene):
    """Ctrl+P opens the engine's print dialog over the window; the session's
    end while it is up still ends the run with 0."""
    server = scene.server
    server.page("/", "find.html")
    run = scene.run(extra_env=opens_print_dialog())
    server.report("ready")
    display = scene.display.name
    window = find_window(display)
    watcher = Watcher(args.xprobe, display)
    try:
        press(display, window, "ctrl+p")
        dialog = other_window_mapped(watcher, window)
        check(window_name(display, dialog) == "Print", "the print dialog is up")
        run.proc.send_signal(signal.SIGTERM)
        status = run.wait(60)
        check(status == 0, "SIGTERM ends the run with 0 (got %s)" % status)
    finally:
        watcher.close()


def opens_print_dialog():
    """The environment of a run that opens the print dialog: under the
    sanitizers, its leaks are unwound the slow way, so that GLib's own block
    left behind once the dialog grows its tables is seen to come from the
    library's constructor (tests/sanitize/lsan.supp)."""
    if "ASAN_OPTIONS" not in os.environ:
        return None
    return {"ASAN_OPTIONS": os.environ["ASAN_OPTIONS"] + ":fast_unwind_on_malloc=0"}


def landed(server, n):
    got = server.report("popstate")
    check(got == {"n": n}, "the history lands on entry %d (%s)" % (n, got))


def scenario_history_keys(args, scene):
    """Alt+Left, Alt+Right and the mouse's back and forward buttons step
    through the page's pushState entries; a prevented Alt+Left stays; the
    first entry never steps back onto the loader page."""
    server = scene.server
    server.page("/", "history-keys.html")
    run = scene.run()
    server.report("ready")
    display = scene.display.name
    window = find_window(display)
    for step, n in (("alt+Left", 2), ("alt+Left", 1), ("alt+Right", 2), ("8", 1), ("9", 2)):
        if step.isdigit():
            click(display, window, (300, 300), button=step)
        else:
            press(display, window, step)
            server.report("keydown")
        landed(server, n)
    press(display, window, "p")
    check(server.report("prevent") == {"prevent": True}, "the page prevents Alt+arrows")
    press(display, window, "alt+Left")
    check(server.report("keydown") == {"key": "ArrowLeft", "prevented": True}, "the page has Alt+Left")
    press(display, window, "p")
    check(server.report("prevent") == {"prevent": False}, "the page lets Alt+arrows pass")
    press(display, window, "alt+Right")
    server.report("keydown")
    landed(server, 3)  # from 2: the prevented Alt+Left did not step back
    for n in (2, 1, 0):
        press(display, window, "alt+Left")
        server.report("keydown")
        landed(server, n)
    # At the first entry: Back has nowhere to go (never the loader page,
    # which would start the application again), and Forward still steps.
    press(display, window, "alt+Left")
    server.report("keydown")
    press(display, window, "alt+Right")
    server.report("keydown")
    landed(server, 1)
    check(server.count("/") == 1, "the page was loaded once")
    x(display, args.xprobe, "close", window)
    status = run.wait(60)
    check(status == 0, "closing the window ends the run with 0 (got %s)" % status)
