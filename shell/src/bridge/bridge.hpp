// The script bridge between pages and the process: the message protocol, the
// whole decision path for one request (parse -> admission -> handler or
// refusal -> reply) and the built-in command handlers. Portable: a platform
// backend carries messages to and from its web view, tells the bridge who
// sent them (Sender) and answers window queries through Host.
//
// Page side (shell/src/bridge/invoke.js, main world of every document):
//   window.__SHELL_INTERNALS__.invoke(cmd, args) -> Promise
//     resolves with the handler's result, rejects with a plain string (the
//     refusal text, the not-found text, or a handler's error).
//   window.__SHELL_INTERNALS__.transformCallback(fn, once) -> handler id
//   window.__SHELL_INTERNALS__.unregisterCallback(id)
// Nothing else is put on `window`.
//
// Request (page -> shell), one JSON object per message:
//   {"id": <number>, "cmd": "<command key>", "args": {<object>}}
//   "args" may be absent (= {}); anything else is malformed.
// Reply (shell -> the sending document only), one JSON object:
//   {"id": <the request's id>, "ok": true,  "value": <result>}
//   {"id": <the request's id or null>, "ok": false, "error": "<text>"}
// A malformed request (not JSON, a lone UTF-16 surrogate escape, not an
// object, no numeric id, no string cmd, args not an object, nested deeper
// than kMaxDepth, longer than kMaxMessageBytes) gets an error reply and has
// no other effect. The reply carries the request's id whenever the text
// names one before it goes wrong, so every request with an id is answered.
//
// Event delivery (shell -> a document that listens), one JSON object:
//   {"event": "<name>", "id": <listener id>, "handler": <handler id>,
//    "payload": <value>}
// addressed to (webview label, document id); the backend hands it only to
// that document and drops it if the webview shows another document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl.hpp"
#include "shell/config.hpp"
#include "shell/context.hpp"
#include "shell/result.hpp"

namespace shell::bridge {

// The version of this webview shell, the library the application runs on
// (not the application's own version, which is the context's). Pages ask for
// it with plugin:app|zelmo_version, the command's name in the bridge
// protocol this shell speaks.
inline constexpr std::string_view kShellVersion = "0.1.0";

inline constexpr std::size_t kMaxMessageBytes = 16u << 20;
inline constexpr int kMaxDepth = 64;

// ------------------------------------------------------------ window queries

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalPosition position;  // top-left corner in the virtual screen
  PhysicalSize size;
  PhysicalPosition work_position;  // the area not covered by panels
  PhysicalSize work_size;
  double scale_factor = 1.0;
};

struct WindowStates {
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
};

// What the handlers may ask about one native window. Read-only.
class WindowQueries {
 public:
  virtual ~WindowQueries() = default;
  [[nodiscard]] virtual std::string title() const = 0;
  [[nodiscard]] virtual PhysicalSize inner_size() const = 0;
  [[nodiscard]] virtual PhysicalSize outer_size() const = 0;
  [[nodiscard]] virtual PhysicalPosition inner_position() const = 0;
  [[nodiscard]] virtual PhysicalPosition outer_position() const = 0;
  [[nodiscard]] virtual double scale_factor() const = 0;
  [[nodiscard]] virtual WindowStates states() const = 0;
  [[nodiscard]] virtual Theme theme() const = 0;
  [[nodiscard]] virtual std::optional<Monitor> current_monitor() const = 0;
};

// The backend's side of the handlers: windows by label and the screen.
class Host {
 public:
  virtual ~Host() = default;
  // Labels of the open windows, in creation order.
  [[nodiscard]] virtual std::vector<std::string> window_labels() const = 0;
  // The window with that label, or nullptr.
  [[nodiscard]] virtual const WindowQueries* window(std::string_view label) const = 0;
  [[nodiscard]] virtual std::vector<Monitor> monitors() const = 0;
  [[nodiscard]] virtual std::optional<Monitor> primary_monitor() const = 0;
  [[nodiscard]] virtual std::optional<PhysicalPosition> cursor_position() const = 0;
};

// ------------------------------------------------------------ folders

// The system's per-user folders by base-directory name ("Home", "Data",
// "LocalData", "Cache", "Config", "Temp", "Runtime", "Desktop", "Document",
// "Download", "Audio", "Picture", "Public", "Video", "Template", "Font",
// "Executable", "Resource"), as the backend found them; a missing entry is a
// folder the system does not have. `cwd` anchors path resolution.
struct UserDirs {
  std::map<std::string, std::filesystem::path, std::less<>> folders;
  std::filesystem::path cwd;
};

// A base directory by name. The application's own folders are named after
// the identifier: "AppData" and "AppLocalData" = <Data|LocalData>/<id>,
// "AppCache" = <Cache>/<id>, "AppConfig" = <Config>/<id>, "AppLog" =
// <Data>/<id>/logs. Unknown names and missing folders are errors.
Result<std::filesystem::path> resolve_directory(std::string_view name, const UserDirs& dirs,
                                                std::string_view identifier);

// ------------------------------------------------------------ requests

// Who sent a request, decided by the backend from what the engine reports
// about the sending document, never from the message's content.
struct Sender {
  std::string window_label;
  std::string webview_label;
  PageOrigin origin;
  // Identifies the sending document for event delivery; opaque.
  std::string document;
};

struct Delivery {
  std::string webview_label;
  std::string document;
  std::string message;  // the event delivery JSON above
};

struct Outcome {
  std::string reply;                 // the reply JSON, for the sending document
  std::vector<Delivery> deliveries;  // events to hand to listening documents
};

class Bridge {
 public:
  // `context` must outlive the bridge.
  Bridge(const AppContext& context, UserDirs dirs);

  // One request, start to end. Never throws; everything ends in a reply.
  Outcome handle(const Sender& sender, std::string_view request, const Host& host);

  // The webview now shows another document: its listeners are dropped.
  void document_replaced(std::string_view webview_label);

  [[nodiscard]] const UserDirs& dirs() const { return dirs_; }
  [[nodiscard]] std::size_t listener_count() const { return listeners_.size(); }

  struct Listener {
    std::uint64_t id = 0;
    std::string event;
    std::optional<std::string> target;  // label listened on; absent = any
    std::string webview_label;
    std::string document;
    std::uint64_t handler = 0;
  };

 private:
  const AppContext& context_;
  UserDirs dirs_;
  std::vector<Listener> listeners_;
  std::uint64_t next_listener_ = 1;

  friend struct Handlers;
};

// The malformed-message reply for a message that could not be read at all
// (no request to take an id from).
std::string malformed_reply(std::string_view why);

// The error text of a request larger than kMaxMessageBytes; the page script
// answers it before sending.
std::string too_large_text();

// The reply to a request larger than kMaxMessageBytes of which a transport
// read only the start: the too-large error, with the request's id when the
// start shows it.
std::string too_large_reply(std::string_view start);

}  // namespace shell::bridge
