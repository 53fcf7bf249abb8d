#!/usr/bin/env python3
"""The development stand-in for the VANTO web application: a page on
127.0.0.1:3001 (or the port given) that exercises what the desktop client
does around a web application. Not the web application itself.

    serve.py [port]
"""
import http.server
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NOTES = b"A file downloaded from the VANTO AI development stand-in.\n"


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, body, content_type, extra=()):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        # The page says what the client answered it, for whoever started this.
        length = min(int(self.headers.get("Content-Length", "0")), 4096)
        text = self.rfile.read(length).decode("utf-8", "replace")
        if self.path == "/seen":
            print("stand-in: the page saw the bridge answer: " + text, file=sys.stderr, flush=True)
        self.send_response(204)
        self.end_headers()

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/":
            with open(os.path.join(HERE, "index.html"), "rb") as f:
                self.answer(f.read(), "text/html; charset=utf-8")
        elif path == "/download/vanto-standin-notes.txt":
            self.answer(NOTES, "text/plain; charset=utf-8",
                        [("Content-Disposition", 'attachment; filename="vanto-standin-notes.txt"')])
        else:
            self.send_error(404)


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 3001
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print("VANTO AI development stand-in on http://127.0.0.1:%d/" % port, file=sys.stderr, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
