// A small X11 client for the end-to-end tests.
//   xprobe close <window id>  ask the window to close the way a window
//                             manager does: a WM_DELETE_WINDOW message
//   xprobe watch              print "ready", then "map <id>" or "unmap <id>"
//                             for every top-level window mapped or
//                             unmapped, until killed
//   xprobe mark               map a top-level window of its own and print
//                             its id: once a watcher prints its map, the
//                             watcher has printed every map before it
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int close_window(Display* display, Window window) {
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(delete_window);
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display, window, False, NoEventMask, &event) == 0) return 1;
  XSync(display, False);
  return 0;
}

int watch(Display* display) {
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      std::printf("map 0x%lx\n", event.xmap.window);
    } else if (event.type == UnmapNotify) {
      std::printf("unmap 0x%lx\n", event.xunmap.window);
    }
    std::fflush(stdout);
  }
}

int mark(Display* display) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect, &attributes);
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("0x%lx\n", window);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("xprobe: cannot open the display\n", stderr);
    return 2;
  }
  int status = 2;
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    status = close_window(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else if (argc == 2 && std::strcmp(argv[1], "watch") == 0) {
    status = watch(display);
  } else if (argc == 2 && std::strcmp(argv[1], "mark") == 0) {
    status = mark(display);
  } else {
    std::fputs("usage: xprobe close <window id> | xprobe watch | xprobe mark\n", stderr);
  }
  XCloseDisplay(display);
  return status;
}
