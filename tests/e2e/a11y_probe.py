#!/usr/bin/python3
"""What a screen reader sees of the client, through the accessibility bus of
the session named by DBUS_SESSION_BUS_ADDRESS. Runs under the system's
Python, where Debian puts pyatspi.

    a11y_probe.py press <window title> <button name>
    a11y_probe.py sensitive <window title> <button name>
    a11y_probe.py text <window title> <text>
    a11y_probe.py label <window title> <pattern>
    a11y_probe.py no-label <window title> <pattern>
    a11y_probe.py page-text <window title> <pattern>
    a11y_probe.py button-at <window title> <button name> <pattern>

Waits for a top-level window of that title in the accessibility tree (a
message dialog's is the name of its kind: "Question") and
for a push button of that name inside it; "press" performs the button's
first action, "sensitive" waits until the button can be used; "text"
waits instead for a text field inside the window holding that text; "label"
for a label on show whose whole text matches the regular expression (a
hidden one keeps its text but does not count), then prints
"label <text>" for each label that matches; "no-label" until no label
matches; "page-text" for any node on show of the page or the window whose
text matches the regular expression, then prints "page-text <text>";
"button-at" for a button of that name on show beside a label on show
whose whole text matches the regular expression (a notice's own button),
then prints "at <x> <y> <label>", the button's middle on the screen (for a
click of real input) and the label's text. Prints
one line per step: "window <application name>", "button
<action name>", then "pressed" or "sensitive"; ends non-zero, naming what it
did not find, after 60 seconds.
"""
import re
import sys
import time

import pyatspi

DEADLINE = time.monotonic() + 60


def children(node):
    try:
        return [c for c in node if c is not None]
    except Exception:  # a node that went away while the tree was walked
        return []


def find(root, match, depth=40):
    """The first node under `root`, breadth first, that `match` accepts."""
    level = [root]
    for _ in range(depth):
        following = []
        for node in level:
            try:
                if match(node):
                    return node
            except Exception:
                continue
            following += children(node)
        if not following:
            return None
        level = following
    return None


def until(what, look):
    while True:
        found = look()
        if found is not None:
            return found
        if time.monotonic() > DEADLINE:
            print("not found: " + what, flush=True)
            sys.exit(1)
        time.sleep(0.1)


def window_titled(desktop, title):
    """The application and its window titled `title`, or None."""
    for app in children(desktop):
        for frame in children(app):
            try:
                if frame.name == title and frame.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG,
                                                               pyatspi.ROLE_ALERT, pyatspi.ROLE_FILE_CHOOSER):
                    return app, frame
            except Exception:
                continue
    return None


def text_field(frame, wanted, _extra):
    def holds(node):
        if node.getRole() not in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
            return False
        text = node.queryText()
        return text.getText(0, text.characterCount) == wanted
    until("a text field holding " + wanted, lambda: find(frame, holds))
    print("text", flush=True)
    return 0


def focused_text(frame, _name, _extra):
    # The text field that has the keyboard focus: once it shows, what is
    # typed next goes there.
    def focused(node):
        if node.getRole() not in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
            return False
        state = node.getState()
        return state.contains(pyatspi.STATE_FOCUSED) and state.contains(pyatspi.STATE_SHOWING)
    until("a text field with the focus", lambda: find(frame, focused))
    print("focused-text", flush=True)
    return 0


def labels_matching(frame, pattern):
    """The names of the labels on show that match `pattern`, level by level."""
    found, level = [], [frame]
    while level:
        following = []
        for node in level:
            try:
                if (node.getRole() == pyatspi.ROLE_LABEL and pattern.fullmatch(node.name or "")
                        and node.getState().contains(pyatspi.STATE_SHOWING)):
                    found.append(node.name)
            except Exception:
                continue
            following += children(node)
        level = following
    return found


def label(frame, expression, _extra):
    pattern = re.compile(expression)
    for text in until("a label matching " + expression, lambda: labels_matching(frame, pattern) or None):
        print("label " + text, flush=True)
    return 0


def no_label(frame, expression, _extra):
    pattern = re.compile(expression)
    until("no label matching " + expression, lambda: True if not labels_matching(frame, pattern) else None)
    print("no-label", flush=True)
    return 0


def page_text(frame, expression, _extra):
    pattern = re.compile(expression)

    def shows(node):
        # Not every node has a text (and a failed match would prune the
        # node's children from the search).
        try:
            text = node.queryText()
        except NotImplementedError:
            return False
        return (node.getState().contains(pyatspi.STATE_SHOWING)
                and pattern.fullmatch(text.getText(0, text.characterCount)) is not None)
    node = until("a text on show matching " + expression, lambda: find(frame, shows))
    text = node.queryText()
    print("page-text " + text.getText(0, text.characterCount), flush=True)
    return 0


def button_at(frame, button_name, extra):
    pattern = re.compile(extra[0])

    def showing(node):
        return node.getState().contains(pyatspi.STATE_SHOWING)

    def beside(node):
        if node.getRole() != pyatspi.ROLE_PUSH_BUTTON or node.name != button_name or not showing(node):
            return False
        return any(c.getRole() == pyatspi.ROLE_LABEL and pattern.fullmatch(c.name or "") and showing(c)
                   for c in children(node.parent))
    button = until("a button named %s beside a label matching %s" % (button_name, extra[0]),
                   lambda: find(frame, beside))
    name = next(c.name for c in children(button.parent)
                if c.getRole() == pyatspi.ROLE_LABEL and pattern.fullmatch(c.name or ""))
    box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print("at %d %d %s" % (box.x + box.width // 2, box.y + box.height // 2, name), flush=True)
    return 0


def button(frame, button_name, command):
    """`sensitive`: waits for the button to take input; else presses it."""
    found = until("a button named " + button_name, lambda: find(
        frame, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == button_name))
    action = found.queryAction()
    print("button " + action.getName(0), flush=True)
    if command == "sensitive":
        until("the button " + button_name + " to be sensitive",
              lambda: True if found.getState().contains(pyatspi.STATE_SENSITIVE) else None)
        print("sensitive", flush=True)
        return 0
    if not action.doAction(0):
        print("the button refused its action", flush=True)
        return 1
    print("pressed", flush=True)
    return 0


COMMANDS = {
    "text": text_field,
    "focused-text": focused_text,
    "label": label,
    "no-label": no_label,
    "page-text": page_text,
    "button-at": button_at,
}


def main():
    command, title, name = sys.argv[1:4]
    desktop = pyatspi.Registry.getDesktop(0)
    app, frame = until("a window titled " + title, lambda: window_titled(desktop, title))
    print("window " + app.name, flush=True)
    if command in COMMANDS:
        return COMMANDS[command](frame, name, sys.argv[4:])
    return button(frame, name, command)


if __name__ == "__main__":
    sys.exit(main())
