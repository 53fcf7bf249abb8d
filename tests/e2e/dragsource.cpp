// A drag source for the end-to-end tests: drags one file, offered as
// text/uri-list as a file manager offers it, onto a window, speaking the
// X drag-and-drop protocol (XDND, version 5) itself. The window's toolkit
// sees an ordinary drag from another program. A toolkit's own drag source
// follows the pointer and does not say when the target has answered a
// position; this one moves only when told, and says when each answer comes,
// so that a test waits on the answers rather than on time.
//   dragsource <window id> <file>
// Commands on stdin, one a line, and what it prints:
//   move <x> <y>   the drag is at x, y of the window:
//                  "status 1" once the window would take the drop there,
//                  "status 0" when it would not
//   drop           let go: "finished 1" once the window has taken the drop,
//                  "finished 0" when it refused it; the program ends
//   leave          the drag leaves the window; the program ends
// It prints "ready" once the drag has entered the window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

struct Drag {
  Display* display = nullptr;
  Window source = 0;
  Window target = 0;
  Time time = CurrentTime;
  std::string uri_list;
  Atom aware, enter, position, status, drop, finished, leave, selection, copy, uri_list_type;
};

void send(const Drag& d, Atom type, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = d.target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(d.source);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(d.display, d.target, False, NoEventMask, &event);
  XFlush(d.display);
}

// The dragged data, to whoever asks for it while the drag lasts.
void answer(const Drag& d, const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  if (request.target == d.uri_list_type && request.property != None) {
    XChangeProperty(d.display, request.requestor, request.property, d.uri_list_type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(d.uri_list.data()), static_cast<int>(d.uri_list.size()));
    reply.xselection.property = request.property;
  }
  XSendEvent(d.display, request.requestor, False, NoEventMask, &reply);
  XFlush(d.display);
}

// Serves requests for the data until the target sends `type`; returns its
// second field.
long wait_for(const Drag& d, Atom type) {
  for (;;) {
    XEvent event;
    XNextEvent(d.display, &event);
    if (event.type == SelectionRequest) {
      answer(d, event.xselectionrequest);
    } else if (event.type == ClientMessage && event.xclient.message_type == type) {
      return event.xclient.data.l[1];
    }
  }
}

// A server timestamp, for owning the selection: the time of a property change.
Time server_time(Display* display, Window window) {
  Atom stamp = XInternAtom(display, "VANTO_DRAG_TIME", False);
  XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display, window, PropertyChangeMask, &event);
  return event.xproperty.time;
}

bool start(Drag& d, const char* window, const char* path) {
  d.display = XOpenDisplay(nullptr);
  if (d.display == nullptr) return false;
  d.target = static_cast<Window>(std::strtoul(window, nullptr, 0));
  char* absolute = realpath(path, nullptr);
  if (absolute == nullptr) return false;
  d.uri_list = "file://";
  for (const char* c = absolute; *c != '\0'; ++c) {
    const auto u = static_cast<unsigned char>(*c);
    if (std::isalnum(u) || std::strchr("/-._~", u) != nullptr) {
      d.uri_list += *c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      d.uri_list += escaped;
    }
  }
  d.uri_list += "\r\n";
  std::free(absolute);
  const char* names[] = {"XdndAware", "XdndEnter",    "XdndPosition",   "XdndStatus",   "XdndDrop",
                         "XdndFinished", "XdndLeave", "XdndSelection", "XdndActionCopy", "text/uri-list"};
  Atom atoms[10];
  XInternAtoms(d.display, const_cast<char**>(names), 10, False, atoms);
  d.aware = atoms[0], d.enter = atoms[1], d.position = atoms[2], d.status = atoms[3], d.drop = atoms[4];
  d.finished = atoms[5], d.leave = atoms[6], d.selection = atoms[7], d.copy = atoms[8], d.uri_list_type = atoms[9];
  d.source = XCreateSimpleWindow(d.display, DefaultRootWindow(d.display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d.display, d.source, PropertyChangeMask);
  d.time = server_time(d.display, d.source);
  XSetSelectionOwner(d.display, d.selection, d.source, d.time);
  return XGetSelectionOwner(d.display, d.selection) == d.source;
}

}  // namespace

int main(int argc, char** argv) {
  Drag d;
  if (argc != 3 || !start(d, argv[1], argv[2])) {
    std::fprintf(stderr, "usage: dragsource <window id> <file>, with a display and an existing file\n");
    return 2;
  }
  send(d, d.enter, 5L << 24, static_cast<long>(d.uri_list_type), 0, 0);
  std::printf("ready\n");
  std::fflush(stdout);
  std::string command;
  while (std::cin >> command) {
    if (command == "move") {
      int x = 0, y = 0;
      std::cin >> x >> y;
      int root_x = 0, root_y = 0;
      Window child;
      XTranslateCoordinates(d.display, d.target, DefaultRootWindow(d.display), x, y, &root_x, &root_y, &child);
      send(d, d.position, 0, (static_cast<long>(root_x) << 16) | root_y, static_cast<long>(d.time),
           static_cast<long>(d.copy));
      std::printf("status %ld\n", wait_for(d, d.status) & 1);
    } else if (command == "drop") {
      send(d, d.drop, 0, static_cast<long>(d.time), 0, 0);
      std::printf("finished %ld\n", wait_for(d, d.finished) & 1);
      std::fflush(stdout);
      return 0;
    } else if (command == "leave") {
      send(d, d.leave, 0, 0, 0, 0);
      return 0;
    }
    std::fflush(stdout);
  }
  return 0;
}
