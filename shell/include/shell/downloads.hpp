// Downloads: the plain file name a download gets, the numbered names that
// keep it from replacing a file, and how a finished download takes its name
// on any file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace shell
