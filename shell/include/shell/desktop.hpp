// What a desktop client decides around the web application, the same on
// every platform: which failed load shows the offline page and when it tries
// again, which new-window requests go to the user's browser, what a download
// is called, which permission requests are put to the user, and which
// context-menu items a window offers. The backends only map their engine's
// events onto these and carry out the answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/origin_rules.hpp"
#include "shell/url.hpp"

namespace shell {

// ---------------------------------------------------------------- offline page

// Why a load failed, as far as the client cares.
enum class LoadFailure {
  refused,            // nothing listens there
  reset,              // the connection was closed or reset under the load
  timed_out,
  unreachable,        // no route to the host or network
  name_not_resolved,  // the host name does not resolve
  tls,                // the secure connection could not be set up
  cancelled,          // stopped by the user or replaced by another load
  interrupted,        // ended by a policy (a download, a blocked address)
  http_status,        // the server answered with an error status
  other,
};

// Whether a failed load shows the offline page instead of the engine's
// error: only network-level failures of a top-level load of the web
// application's origin. An HTTP error status is the web application's own
// page and is shown as it is.
bool shows_offline_page(LoadFailure failure, bool top_level, std::string_view failed_uri, const Url& web_app);

// How long the offline page waits before its attempt number `attempt`
// (0 for the first): 1 s, doubling, at most 30 s.
inline constexpr std::chrono::seconds kLongestRetryDelay{30};
std::chrono::seconds retry_delay(unsigned attempt);

// The offline page's address under the shell's asset origin, shown for a
// failed load of `failed_uri`: its query names the address, the seconds the
// page counts down before it tries that address again, and the client's
// name, each percent-encoded (all but letters, digits and "-._~").
std::string offline_page_address(const AssetOrigin& origin, std::string_view failed_uri, std::chrono::seconds delay,
                                 std::string_view product_name);

// Whether the document at `address` is the offline page: the asset origin's
// kOfflinePage, whatever its query and fragment.
bool is_offline_page(const AssetOrigin& origin, std::string_view address);

// The offline pages a window has shown since the web application last
// answered: each failed load gets the next, longer countdown.
class OfflineRetries {
 public:
  // The offline page for a failed load of `failed_uri`; counts the attempt.
  std::string next_page(const AssetOrigin& origin, std::string_view failed_uri, std::string_view product_name);
  // The window committed the document at `address`: anything but the
  // offline page means something answered, and the next failure starts
  // again at 1 s. Whether the document is the offline page.
  bool committed(const AssetOrigin& origin, std::string_view address);

 private:
  unsigned attempts_ = 0;
};

// ---------------------------------------------------------------- new windows

// Whether a request for a new window came from a user action (a click on a
// link, a script answering one) or from a script on its own, which never
// opens anything: a page cannot fill the browser with tabs.
enum class Initiator { user, script };

// The address to hand to the user's default browser (or mail program) for a
// page's request for a new window, in its parsed, serialised form; nothing
// when no user action asked for it, when the address does not parse or when
// its scheme is not http, https or mailto. Nothing ever opens a second
// window inside the client.
std::optional<std::string> browser_address(std::string_view requested, Initiator initiator);

// ---------------------------------------------------------------- downloads

// Longest file name a download gets, in bytes, leaving room within the
// usual 255-byte limit for a " (n)" counter and a partial-file suffix.
inline constexpr std::size_t kLongestDownloadName = 200;

// A plain file name from the name a response suggests: the last component
// only (no "/" or "\"), no control characters or characters Windows refuses,
// no leading dots or spaces, no trailing dots or spaces, not a device name of
// Windows, valid UTF-8 at most kLongestDownloadName bytes long (the stem is
// shortened, the extension kept). "download" when nothing is left.
std::string download_file_name(std::string_view suggested);

// "name (n).ext" ("name (n)" without an extension); n = 0 gives `name`.
std::string numbered_name(std::string_view name, unsigned n);

// The first of `name`, "name (1).ext", "name (2).ext", ... that `taken`
// says is free, so that a download never overwrites a file. Nothing when
// all of the first 10000 are taken.
std::optional<std::string> free_name(std::string_view name, const std::function<bool(const std::string&)>& taken);

// How a finished download, written under a partial name, takes its name
// without ever replacing a file, in order: a hard link to the name (then
// the partial name goes); where the file system has no hard links (FAT,
// some network mounts), a rename that refuses to replace; where that is
// refused too, creating the name exclusively and renaming onto that empty
// file of our own.
enum class NamingMethod { link, rename_no_replace, claim_then_rename };

enum class NamingStep {
  named,         // done
  next_name,     // the name is taken: the next "name (n)" with the same method
  next_method,   // the file system cannot do this: the next method, same name
  keep_partial,  // give up naming; the finished data stays under its partial name
};

// What follows an attempt with `method` that ended with `error` (0 when it
// worked, else the system's error number). A finished download is never
// deleted: what cannot be named stays as it is.
NamingStep naming_step(NamingMethod method, int error);

// ---------------------------------------------------------------- permissions

// What a page may ask for; a request may combine several (camera and
// microphone together).
enum Permission : std::uint8_t {
  kNotifications = 1,
  kMicrophone = 2,
  kCamera = 4,
  kClipboardRead = 8,
  kLocation = 16,
  kOtherPermission = 128,  // anything else an engine may ask about
};

enum class PermissionRule { ask, deny };

// A request is judged by the origin of the web view's top-level document,
// as browsers judge it: a frame asks with its page's standing and gets only
// what the page delegates to it (an iframe's `allow`, which the engine
// enforces before anyone is asked); the frame's own origin is never what is
// asked about. The origin of the top-level document's address, "null" when
// it has none.
std::string top_level_origin(std::string_view top_document_address);

// The web application's origin may be asked for notifications, the
// microphone, the camera, reading the clipboard and the location; every
// other request, and every request while another origin is at the top, is
// denied without asking.
PermissionRule permission_rule(unsigned permissions, std::string_view top_origin, const Url& web_app);

// The question put to the user, naming the top-level origin: "Allow
// <origin> to use your microphone?".
std::string permission_question(unsigned permissions, std::string_view top_origin);

// ---------------------------------------------------------------- context menu

enum class MenuItem { inspect, back, forward, reload, stop, other };

// Whether a context menu keeps an item: the developer and navigation items
// only where developer tools are on; editing, link and media items always.
bool keeps_menu_item(MenuItem item, bool developer_tools);

}  // namespace shell
