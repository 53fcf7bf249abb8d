// Pure path arithmetic behind the plugin:path commands, for both families of
// path: POSIX ("/" only, one root) and Windows ("\" and "/" on input, "\" on
// output, drive letters "C:\" and drive-relative "C:", UNC roots
// "\\server\share\"). Purely lexical: nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell::bridge {

enum class PathStyle { posix, windows };

// The rules of the platform the shell was built for. The only place that
// decides it.
inline constexpr PathStyle kNativePathStyle =
#ifdef _WIN32
    PathStyle::windows;
#else
    PathStyle::posix;
#endif

// "." and ".." collapsed, repeated separators merged, no trailing separator
// (except a bare root); ".." never climbs above a root, and is kept at the
// start of a relative path. "" -> ".", Windows "C:" -> "C:.".
std::string path_normalize(PathStyle style, std::string_view path);

// The parts in order, as when changing directory step by step: an absolute
// part starts over; on Windows a part rooted without a drive ("\x") keeps the
// current drive, and a drive-relative part ("D:x") continues the path when it
// names the same drive and starts over otherwise. Empty parts are skipped;
// the result is normalized. No parts -> ".".
std::string path_join(PathStyle style, const std::vector<std::string>& parts);

// path_join from `cwd`, then anchored: what is still not absolute gets the
// root ("/"; on Windows the root of its drive, "\" without one).
std::string path_resolve(PathStyle style, std::string_view cwd, const std::vector<std::string>& parts);

// The path without its last segment; trailing separators ignored; a root
// stays itself; "." when nothing is left.
std::string path_dirname(PathStyle style, std::string_view path);

// The last segment; trailing separators ignored; without `ext` when it ends
// with `ext` and is longer than it.
std::string path_basename(PathStyle style, std::string_view path, std::string_view ext = {});

// From the last "." of the last segment; "" when there is none, when the
// segment starts with its only dot (".bashrc"), and for "..".
std::string path_extname(PathStyle style, std::string_view path);

// POSIX: starts with "/". Windows: starts with a separator ("\x",
// "\\server\share") or a drive and a separator ("C:\x"); "C:x" is not.
bool path_is_absolute(PathStyle style, std::string_view path);

// Anything that would not stay below a folder it is joined to: absolute, or
// on Windows any drive ("C:x") or leading separator.
bool path_has_root(PathStyle style, std::string_view path);

}  // namespace shell::bridge
