"""What a user's paste gives the page: a pasted screenshot reaches its paste
handler as a file, as in a browser; the clipboard reaches no page without a
paste."""
import base64
import os
import struct
import subprocess
import zlib

from scene import click, close_window, find_window, press, x
from vanto_test import check, wait_for


def png(width, height):
    """A small PNG of its own: an RGB gradient."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"".join(bytes((x * 40 % 256, y * 60 % 256, 200)) for x in range(width))
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


class Clipboard:
    """xclip owning the display's clipboard with `data` as `target`, until
    closed; returns once the clipboard offers it."""

    def __init__(self, display, data, target, folder):
        path = os.path.join(folder, "clipboard.bin")
        with open(path, "wb") as f:
            f.write(data)
        self.proc = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", path],
                                     env={**os.environ, "DISPLAY": display}, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        wait_for(lambda: target in x(display, "xclip", "-o", "-selection", "clipboard", "-t", "TARGETS",
                                     check_rc=False).split(), 30, "the clipboard offering " + target)

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


def scenario_paste_image(args, scene):
    """A PNG on the clipboard, Ctrl+V in a textarea and in a contenteditable:
    each time the page's paste handler gets image.png, image/png, with the
    clipboard's bytes, in files and in items. The page's own execCommand
    ('paste') before any user paste gets nothing."""
    server = scene.server
    server.page("/", "paste.html")
    display = scene.display.name
    image = png(5, 3)
    clipboard = Clipboard(display, image, "image/png", scene.home)
    try:
        run = scene.run()
        ready = server.report("ready")
        check(ready == {"commanded": False, "webkit": "undefined"},
              "the page's own paste command does nothing, and it has no channel to the shell (%s)" % ready)
        window = find_window(display)
        expected = {"text": "", "types": ["Files"], "items": [{"kind": "file", "type": "image/png"}], "itemFile": "image.png",
                    "files": [{"name": "image.png", "type": "image/png",
                               "bytes": base64.b64encode(image).decode()}]}
        for target, at in (("draft", (300, 85)), ("editor", (300, 245))):
            click(display, window, at=at)
            press(display, window, "ctrl+v")
            seen = server.report("paste")
            check({**expected, "target": target} == seen, "the paste into %s gives the page the image (%s)"
                  % (target, seen))
        put = server.report("input")
        check(put == {"target": "editor", "value": '<img src="blob:">'},
              "the image went into the editable element, as the engine put it there (%s)" % put)

        clipboard.close()
        clipboard = Clipboard(display, "pasted text".encode(), "UTF8_STRING", scene.home)
        click(display, window, at=(300, 85))
        press(display, window, "ctrl+v")
        seen = server.report("paste")
        check(seen["target"] == "draft" and seen["text"] == "pasted text" and seen["files"] == [],
              "a text paste reaches the page as the engine gives it, without a file (%s)" % seen)
        put = server.report("input")
        check(put == {"target": "draft", "value": "pasted text"}, "the text went into the field (%s)" % put)
        close_window(args, display, run)
    finally:
        clipboard.close()
