#!/usr/bin/env python3
"""Runs the Windows executable under Wine and checks what the user sees.

  app_test.py STATE EXE dialog [--browser-folder DIR]
      The executable finds no WebView2 runtime: the task dialog "Error"
      appears with its three paragraphs (the middle one a link), no main
      window is shown, Escape closes the dialog, the process ends with 101
      and the report on stderr.
  app_test.py STATE EXE no-window
      The executable's context fails: it ends with 101 and never shows a
      window.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from vanto_test import kill_group, poll, wine_environ, wine_load, wine_reg, window_titled, windows_path, xdotool  # noqa: E402,E501

SETUP_FAILED = 101
REPORT = "Failed to setup app: could not find the WebView2 Runtime"


def geometry(env, window):
    values = {}
    for line in xdotool(env, "getwindowgeometry", "--shell", window, check_rc=True).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value)
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def screenshot_region(env, x, y, w, h, keep):
    """The screen's pixels in the rectangle, as rows of (r, g, b)."""
    subprocess.run(["import", "-window", "root", keep], env=env, check=True, timeout=60)
    raw = subprocess.run(["convert", keep, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True, timeout=60).stdout
    if len(raw) != w * h * 3:
        raise RuntimeError(f"screenshot crop has {len(raw)} bytes, expected {w * h * 3}")
    return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def is_ink(p):
    r, g, b = p
    return r + g + b < 3 * 110


def is_link(p):
    r, g, b = p
    return b > 150 and b > r + 60 and b > g + 20


def text_blocks(pixels, left):
    """Runs of rows holding text right of the icon column, merged across the
    small gaps between the lines of one paragraph."""
    rows = [any(is_ink(p) or is_link(p) for p in row[left:-4]) for row in pixels]
    lines, start = [], None
    for i, on in enumerate(rows + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            lines.append((start, i))
            start = None
    blocks = []
    for top, bottom in lines:
        if blocks and top - blocks[-1][1] <= 4:
            blocks[-1] = (blocks[-1][0], bottom)
        else:
            blocks.append((top, bottom))
    return blocks


def check_dialog(env, window, keep):
    x, y, w, h = geometry(env, window)
    if w < 200 or h < 80:
        raise AssertionError(f"dialog is only {w}x{h}")
    pixels = screenshot_region(env, x, y, w, h, keep)
    # The error icon is red; the text starts right of it.
    red = [(c, r) for r, row in enumerate(pixels) for c, p in enumerate(row) if p[0] > 180 and p[1] < 90 and p[2] < 90]
    if len(red) < 30:
        raise AssertionError(f"no error icon: {len(red)} red pixels")
    left = max(c for c, _ in red) + 4
    blocks = text_blocks(pixels, left)
    # Three paragraphs, then the OK button.
    if len(blocks) < 4:
        raise AssertionError(f"expected three paragraphs and a button, found {len(blocks)} text blocks: {blocks}")
    # The OK button (the last block) has a blue frame of its own.
    button_top = blocks[-1][0]
    links = [r for r, row in enumerate(pixels[:button_top]) for p in row[left:] if is_link(p)]
    if len(links) < 20:
        raise AssertionError(f"no link in the dialog ({len(links)} link-coloured pixels)")
    second = blocks[1]
    if not all(second[0] <= r < second[1] for r in links):
        raise AssertionError(f"the link is not in the second paragraph: rows {min(links)}-{max(links)}, blocks {blocks}")
    print(f"dialog {w}x{h}: text blocks {blocks}, {len(links)} link pixels")


def painted(check_it, timeout):
    """Waits until check_it() passes: the dialog has painted what it checks.
    Past `timeout`, its last complaint is the failure."""
    complaint = []

    def passes():
        try:
            check_it()
            return True
        except AssertionError as e:
            complaint[:] = [e]
            return False
    if poll(passes, timeout, step=0.25) is None:
        raise complaint[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("exe")
    parser.add_argument("mode", choices=["dialog", "no-window"])
    parser.add_argument("--browser-folder")
    parser.add_argument("--browser-folder-policy", help="an empty folder, named by the administrators' policy")
    parser.add_argument("--screenshot", default=None)
    args = parser.parse_args()

    env_state = wine_load(args.state)
    extra = {}
    if args.browser_folder:
        os.makedirs(args.browser_folder, exist_ok=True)
        if os.listdir(args.browser_folder):
            sys.exit(f"{args.browser_folder} must be empty")
        extra["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = windows_path(args.browser_folder)
    env = wine_environ(env_state, extra)
    policy_key = r"HKCU\Software\Policies\Microsoft\Edge\WebView2"
    if args.browser_folder_policy:
        os.makedirs(args.browser_folder_policy, exist_ok=True)
        if os.listdir(args.browser_folder_policy):
            sys.exit(f"{args.browser_folder_policy} must be empty")
        folder = windows_path(args.browser_folder_policy)
        wine_reg(env, "add", policy_key + r"\BrowserExecutableFolder", "/v", os.path.basename(args.exe), "/t",
                 "REG_SZ", "/d", folder, "/f")
    stderr = tempfile.TemporaryFile()
    proc = subprocess.Popen(["wine", args.exe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=stderr, start_new_session=True)
    try:
        if args.mode == "dialog":
            window = poll(lambda: window_titled(env, "Error"), 90, step=0.25)
            if window is None:
                raise AssertionError("no window titled \"Error\" appeared")
            if window_titled(env, "VANTO AI"):
                raise AssertionError("the main window is shown although the web view cannot exist")
            if proc.poll() is not None:
                raise AssertionError("the process ended while its dialog was up")
            keep = args.screenshot or os.path.join(tempfile.gettempdir(), f"vanto-dialog-{os.getpid()}.png")
            painted(lambda: check_dialog(env, window, keep), 60)
            xdotool(env, "windowfocus", "--sync", window)
            xdotool(env, "key", "Escape")
            if poll(lambda: window_titled(env, "Error") is None, 20, step=0.25) is None:
                raise AssertionError("Escape did not close the dialog")
        else:
            seen = []

            def ended_or_window():
                for title in ("VANTO AI", "Error"):
                    if window_titled(env, title):
                        seen.append(title)
                return proc.poll() is not None or seen

            poll(ended_or_window, 90, step=0.1)
            if seen:
                raise AssertionError(f"a window appeared: {seen}")
        status = proc.wait(timeout=60)
        stderr.seek(0)
        report = stderr.read().decode(errors="replace")
        print(report, end="")
        if status != SETUP_FAILED:
            raise AssertionError(f"exit status {status}, expected {SETUP_FAILED}")
        if args.mode == "dialog":
            if REPORT not in report:
                raise AssertionError(f"stderr lacks {REPORT!r}")
            if args.browser_folder and "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER" not in report:
                raise AssertionError("the report does not name the browser folder variable")
            if args.browser_folder_policy and "BrowserExecutableFolder policy" not in report:
                raise AssertionError("the report does not name the browser folder policy")
        elif "the generated application context failed during its creation" not in report:
            raise AssertionError("stderr lacks the context-creation failure line")
    except AssertionError as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    finally:
        kill_group(proc)
        if args.browser_folder_policy:
            wine_reg(env, "delete", policy_key, "/f", check_rc=False)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
