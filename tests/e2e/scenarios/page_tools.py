"""What the client adds to the web application's page: find in page and
spelling suggestions."""
from scene import SessionBus, Watcher, click, close_window, find_window, frame, pixel, press, x
from scenarios.hostile import probe
from vanto_test import check, wait_for


def selection_at(server, at, text_lower="zebra", timeout=60):
    """Waits for the page to report its selection on the match `at`."""
    while True:
        found = server.report("selection", timeout=timeout)
        if found["at"] == at and found["text"].lower() == text_lower:
            return found


def scenario_find(args, scene):
    """Ctrl+F opens the find bar; what is typed is only counted, whatever
    its case ("5 matches"): the page's selection does not move, so the page
    never reads what the user types. Enter goes to the first match, then
    Enter, F3, Shift+Enter and Shift+F3 step, wrapping; Esc closes the bar
    and the page gets the focus back."""
    server = scene.server
    server.page("/", "find.html")
    bus = SessionBus()
    try:
        run = scene.run(bus=bus.address, accessibility=True)
        server.report("ready", timeout=60)
        display = scene.display.name
        window = find_window(display)
        left, top, _, _ = frame(display, window)
        white = lambda: pixel(display, left + 3, top + 3) == (255, 255, 255)
        wait_for(white, 30, "the page painted at the window's top, no bar above it")

        press(display, window, "ctrl+f")
        # The bar opens once the page has let Ctrl+F pass; what is typed goes
        # to it only once its field has the focus.
        probe(args, bus, display, "focused-text", "")
        x(display, "xdotool", "type", "--delay", "80", "zEBRA")
        probe(args, bus, display, "label", "5 matches")
        check(pixel(display, left + 3, top + 3) != (255, 255, 255), "the find bar shows above the page")
        press(display, window, "Return")
        first = selection_at(server, "m1")
        check(first["seen"] == [first["text"]], "the page's selection held nothing of what was typed before "
              "Enter went to the first match (it held %s)" % first["seen"])
        probe(args, bus, display, "label", "1 of 5")
        for keys, at in (("Return", "m2"), ("F3", "m3"), ("Return", "m4"), ("F3", "m5"), ("Return", "m1"),
                         ("shift+Return", "m5"), ("shift+F3", "m4"), ("shift+Return", "m3")):
            press(display, window, keys)
            selection_at(server, at)
        probe(args, bus, display, "label", "3 of 5")
        # Typing again counts again, and the selection stays; Shift+Enter
        # then steps to a match of the new text (the engine searches from
        # the page's selection).
        x(display, "xdotool", "key", "BackSpace")
        probe(args, bus, display, "label", "5 matches")
        press(display, window, "shift+Return")
        while True:
            step = server.report("selection")
            check(step["text"].lower() in ("zebra", "zebr"), "the selection holds a whole match (%s)" % step)
            if step["text"].lower() == "zebr":
                break
        # Esc: the bar goes and the page has the focus again (the window's
        # focus event, which it lost to the bar's field).
        press(display, window, "Escape")
        server.report("focus")
        wait_for(white, 10, "the find bar to go")
        close_window(args, display, run)
    finally:
        bus.close()


def scenario_spelling(args, scene):
    """A misspelt word in a text field: its context menu offers the
    dictionary's suggestion first, and choosing it corrects the word."""
    server = scene.server
    server.page("/", "spelling.html")
    run = scene.run()
    server.report("ready", timeout=60)
    display = scene.display.name
    window = find_window(display)
    watcher = Watcher(args.xprobe, display)
    try:
        click(display, window, (80, 80), button="3")
        shown = watcher.next(60)
        check(shown is not None and shown.startswith("map "), "the text field's context menu (%s)" % shown)
        x(display, "xdotool", "key", "Down", "Return")
        text = server.report("text", timeout=60)
        check(text == "receive ", "the first item of the menu corrects the word (%r)" % text)
    finally:
        watcher.close()
    close_window(args, display, run)
