// Downloads: the plain file name a download gets, the numbered names that
// keep it from replacing a file, and how a finished download takes its name
// on any file system.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "web_app/new_windows.hpp"

namespace shell {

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

// Whether a download the engine reports finished is whole. Where the
// response states its length (Content-Length; `stated_length` 0 where it
// states none) and its body has no content coding, the bytes received must
// be exactly that many: fewer means the connection was cut, whatever the
// engine reports. With a content coding (gzip, say) the stated length counts
// the coded bytes while the engine counts the decoded ones, and a whole
// decoded body may be shorter or longer than the coded one, so nothing can
// be compared: the engine's report stands.
bool download_whole(std::uint64_t received, std::uint64_t stated_length, std::string_view content_encoding);

// Downloads that no user action started (a script, a hidden frame) are
// asked about once per origin for the session; the answer is kept only
// while the client runs. Until it comes, further downloads of that origin
// wait on the same question. A block holds for the rest of the run, user
// action or not. A user action is a key or button pressed in the web view
// itself (never on the client's own widgets: a question's buttons, the find
// bar, a bar or a notice); each lets one download of the page it was
// delivered to go unasked, and of no other origin.
enum class DownloadStart {
  go,      // it proceeds
  ask,     // it waits, and the user is asked about its origin
  wait,    // it waits on the question already asked
  refuse,  // the origin is blocked, or cannot be named: it is cancelled
};

class DownloadConsent {
 public:
  // A key or button pressed at `now` in a web view that shows the page at
  // `page` (its top-level document's address; an opaque one's actions
  // count for nothing).
  void user_action(std::string_view page, std::chrono::milliseconds now);
  // A download of `origin` starts at `now`; nothing: one whose origin
  // cannot be named (download_origin), refused without a question.
  DownloadStart start(const std::optional<std::string>& origin, std::chrono::milliseconds now);
  // The user's answer about `origin`.
  void answer(const std::string& origin, bool allow);
  // The question about `origin` went away unanswered: the web view it was
  // shown in closed. Whether to ask it again now, in the view of a download
  // of it that still waits (`still_waiting`: one waits in a view that is
  // open). When none waits, the origin is as if never asked: its next
  // download asks (in its own view), instead of waiting on a question
  // nobody can see.
  bool question_gone(const std::string& origin, bool still_waiting);

 private:
  enum class State { asked, allowed, blocked };
  std::map<std::string, State> origins_;
  std::string acting_;   // the page the unused user actions were delivered to
  UserActions actions_;  // its unused ones
};

// The origin a question names for a download of `request` from the page at
// `page` (its top-level document): the request's own (a blob's, the
// document's that made it). An address with no origin of its own (data:)
// does not say which document started it: it is the page's only where the
// page holds no document of another origin (`page_is_one_origin`: no frame
// of another origin, no opaque one). Nothing, for a download to refuse
// without a question: an opaque origin (a blob of a sandboxed frame or of a
// data: document, a data: download beside frames of other origins, a page
// that is itself opaque), which no answer could be kept for and which the
// question could only name by guessing.
std::optional<std::string> download_origin(std::string_view request, std::string_view page, bool page_is_one_origin);
// Whether download_origin needs to know if the page is of one origin (an
// address with no origin of its own).
bool download_origin_needs_page(std::string_view request);

// What the notices about downloads say, the same on every platform.
inline constexpr std::string_view kAllowDownloadsButton = "Allow";
inline constexpr std::string_view kBlockDownloadsButton = "Block";
inline constexpr std::string_view kCancelDownloadButton = "Cancel";
inline constexpr std::string_view kShowFolderButton = "Show folder";
std::string download_question_text(std::string_view origin);  // "<origin> wants to download files"
// Said (as a failed download is) when a download whose origin cannot be
// named is refused: the user sees why nothing came.
inline constexpr std::string_view kDownloadOfNoOriginRefused = "A download of unknown origin was refused";
// "Downloading name: 1.2 MB of 3.4 MB" (`total` 0: unknown, "Downloading name: 1.2 MB").
std::string download_progress_text(std::string_view name, std::uint64_t received, std::uint64_t total);
std::string download_done_text(std::string_view name, std::string_view folder);
std::string download_failed_text(std::string_view name);
std::string download_cancelled_text(std::string_view name);
// A whole download that could not take its name and stays at `kept`.
std::string download_kept_text(std::string_view name, std::string_view kept);
// "1 byte", "999 bytes", "1.0 kB", "12.3 MB", "4.0 GB" (powers of 1000, as
// the desktop's file manager counts).
std::string byte_count(std::uint64_t bytes);

}  // namespace shell
