// plugin:path|* : path arithmetic by the rules of the platform's paths
// (path_rules.hpp), and the per-user folders. Purely lexical: nothing here
// touches the file system.
#include <algorithm>
#include <filesystem>

#include "text/ascii.hpp"
#include "bridge/handlers/handlers.hpp"

namespace shell::bridge {
namespace {

bool is_separator(PathStyle style, char c) { return c == '/' || (style == PathStyle::windows && c == '\\'); }

char separator(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool has_drive(PathStyle style, std::string_view path) {
  return style == PathStyle::windows && path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':';
}

// Case is ignored, so "c:" and "C:" count as one drive when combine decides whether a part
// continues the path.
bool same_device(std::string_view a, std::string_view b) { return ascii::iequals(a, b); }

// A UNC root "\\server\share" at the start of a path (either separator, any
// number of them between server and share): its parts and where it ends.
struct UncRoot {
  std::string_view server;
  std::string_view share;
  std::size_t end = 0;  // 0: there is none
};

// For "\\srv\share\x" the server is characters 2 to 4, the share 6 to 10, and `end` is 11, the
// separator after the share. The views point into `path`. If the server or the share is missing
// the result is empty with `end` 0, and callers then treat the path as simply starting with a
// separator.
UncRoot unc_root(std::string_view path) {
  auto sep = [](char c) { return c == '/' || c == '\\'; };
  if (path.size() < 2 || !sep(path[0]) || !sep(path[1])) return {};
  std::size_t j = 2;
  while (j < path.size() && !sep(path[j])) ++j;
  if (j == 2) return {};  // no server
  std::string_view server = path.substr(2, j - 2);
  while (j < path.size() && sep(path[j])) ++j;
  std::size_t share_start = j;
  while (j < path.size() && !sep(path[j])) ++j;
  if (j == share_start) return {};  // no share
  return {server, path.substr(share_start, j - share_start), j};
}

// A path taken apart: the device ("C:" or "\\server\share", as written
// but with "\" separators; empty for POSIX and for paths without one),
// whether a root separator follows it, and the segments between separators.
struct Parsed {
  // Owned, unlike the segments, because a UNC device is rebuilt with "\" separators and so need
  // not occur in the input as such: "//srv/share" gives "\\srv\share".
  std::string device;
  bool rooted = false;
  // Views into the text given to parse, which must outlive this object and whatever combine copies
  // or moves the segments into.
  std::vector<std::string_view> segments;
};

// The device is taken off first, then the rest is split. Windows "C:\a\\b" gives device "C:",
// rooted, segments "a" and "b"; "C:a" gives the same device but is not rooted. "." and ".." stay
// in the segments until format collapses them.
Parsed parse(PathStyle style, std::string_view path) {
  Parsed out;
  std::size_t rest = 0;
  if (has_drive(style, path)) {
    out.device = std::string(path.substr(0, 2));
    rest = 2;
    out.rooted = path.size() > 2 && is_separator(style, path[2]);
  } else if (UncRoot unc = style == PathStyle::windows ? unc_root(path) : UncRoot{}; unc.end != 0) {
    out.device = "\\\\" + std::string(unc.server) + "\\" + std::string(unc.share);
    // A share counts as rooted even when nothing follows it, so "\\srv\share" is formatted as
    // "\\srv\share\" and ".." cannot climb above it.
    out.rooted = true;
    rest = unc.end;
  } else {
    out.rooted = !path.empty() && is_separator(style, path[0]);
  }
  std::size_t start = rest;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(style, path[end])) ++end;
    // Empty runs are skipped, which is what merges repeated separators and drops leading and
    // trailing ones.
    if (end > start) out.segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// "." and ".." resolved: above a root ".." is dropped, above a relative
// start it is kept.
std::vector<std::string_view> collapse(const Parsed& p) {
  std::vector<std::string_view> kept;
  for (std::string_view s : p.segments) {
    if (s == ".") continue;
    if (s == "..") {
      // A ".." that was kept must not be cancelled by the next one: relative "../../a/.." keeps
      // both leading ".." and loses only "a", giving "../..". In a rooted path no ".." is ever
      // kept, so "/../a" gives "/a".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!p.rooted) {
        kept.push_back(s);
      }
      continue;
    }
    kept.push_back(s);
  }
  return kept;
}

std::string format(PathStyle style, const Parsed& p) {
  std::vector<std::string_view> kept = collapse(p);
  std::string out = p.device;
  if (p.rooted) out += separator(style);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += separator(style);
    out += kept[i];
  }
  // Without this a relative path that collapses to nothing, such as "a/..", would come out as
  // empty text. A rooted one already has its separator.
  if (kept.empty() && !p.rooted) out += '.';
  return out;
}

// `part` applied to `acc` as a change of directory (see path_join).
void combine(PathStyle style, Parsed& acc, Parsed part) {
  // On Windows, with "C:\a" so far: "c:b" continues to "C:\a\b", "D:b" starts over as "D:b", and
  // "C:\b" starts over because it is rooted. A part without a device never restarts; "\b" goes to
  // the next branch and gives "C:\b". On POSIX only a leading "/" restarts.
  bool restart = style == PathStyle::posix
                     ? part.rooted
                     : !part.device.empty() && (part.rooted || !same_device(acc.device, part.device));
  if (restart) {
    acc = std::move(part);
  } else if (part.rooted) {  // Windows "\x": the same drive's root
    acc.rooted = true;
    acc.segments = std::move(part.segments);
  } else {
    acc.segments.insert(acc.segments.end(), part.segments.begin(), part.segments.end());
  }
}

// Works from left to right, so a later part that starts over discards the ones before it. The
// result still points into `parts` and into the text behind `acc`, so both must live until it is
// formatted.
Parsed join_parsed(PathStyle style, Parsed acc, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (!part.empty()) combine(style, acc, parse(style, part));
  }
  return acc;
}

// ------------------------------------------------------------ POSIX last-segment rules

std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Stripping happens twice: first so that a trailing slash does not count as a last segment, then
// to drop doubled slashes before it. "/a//b/" becomes "/a//b", is cut to "/a/" and ends as "/a".
std::string posix_dirname(std::string_view path) {
  path = strip_trailing_slashes(path);
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(strip_trailing_slashes(path.substr(0, slash)));
}

std::string_view posix_basename(std::string_view path) {
  path = strip_trailing_slashes(path);
  // Stripping keeps one slash, so "/" and "//" both arrive here as "/" and have no last segment.
  if (path == "/") return "";
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// ------------------------------------------------------------ Windows last-segment rules

// The length of the root that dirname keeps: "C:\" 3, "C:" 2, "\" 1,
// "\\server\share\" up to and with the separator after the share; 0 for none.
std::size_t windows_root_length(std::string_view path) {
  const PathStyle w = PathStyle::windows;
  if (has_drive(w, path)) return path.size() > 2 && is_separator(w, path[2]) ? 3 : 2;
  if (path.empty() || !is_separator(w, path[0])) return 0;
  std::size_t unc = unc_root(path).end;
  if (unc == 0) return 1;
  // The separator after the share belongs to the root when there is one: "\\s\h\x" gives 6,
  // "\\s\h" gives 5.
  return unc == path.size() ? unc : unc + 1;
}

std::string windows_dirname(std::string_view path) {
  const PathStyle w = PathStyle::windows;
  if (path.empty()) return ".";
  std::size_t root = windows_root_length(path);
  // Nothing follows the root, so it is its own parent: "C:\" and "C:" come back unchanged.
  if (root == path.size() && root > 0) return std::string(path);  // a bare root
  // The separator before the last segment, trailing separators skipped.
  std::size_t i = path.size();
  while (i > root && is_separator(w, path[i - 1])) --i;
  while (i > root && !is_separator(w, path[i - 1])) --i;
  // The scans stop at the root, so a single segment below it leaves the root itself: "C:\a" gives
  // "C:\", "C:a" gives "C:", and plain "a" gives ".".
  if (i <= root) return root == 0 ? "." : std::string(path.substr(0, root));
  // path[i - 1] is that separator; what precedes it stays as written.
  return std::string(path.substr(0, i - 1));
}

std::string_view windows_basename(std::string_view path) {
  const PathStyle w = PathStyle::windows;
  // The drive is not part of a segment: "C:x" gives "x", while "C:" and "C:\" give empty text.
  if (has_drive(w, path)) path.remove_prefix(2);
  while (!path.empty() && is_separator(w, path.back())) path.remove_suffix(1);
  std::size_t i = path.size();
  while (i > 0 && !is_separator(w, path[i - 1])) --i;
  return path.substr(i);
}

std::string_view last_segment(PathStyle style, std::string_view path) {
  return style == PathStyle::windows ? windows_basename(path) : posix_basename(path);
}

// One item that is not a string refuses the whole list. An empty list is accepted; path_join then
// gives "." and path_resolve the normalized working directory.
Result<std::vector<std::string>> string_list_arg(const Call& call, std::string_view name) {
  auto it = call.args.find(name);
  if (it == call.args.end()) return invalid_arg(call.command, name, "missing");
  if (!it->is_array()) return invalid_arg(call.command, name, "expected a list of strings");
  std::vector<std::string> out;
  for (const json& item : *it) {
    if (!item.is_string()) return invalid_arg(call.command, name, "expected a list of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// A folder's path as UTF-8 text (the narrow string of a Windows path is in
// the ANSI code page).
std::string utf8(const std::filesystem::path& path) {
  // u8string yields char8_t, which does not convert to std::string, hence the copy character by
  // character.
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

bool path_is_absolute(PathStyle style, std::string_view path) {
  if (!path.empty() && is_separator(style, path[0])) return true;
  return has_drive(style, path) && path.size() > 2 && is_separator(style, path[2]);
}

bool path_has_root(PathStyle style, std::string_view path) {
  return path_is_absolute(style, path) || has_drive(style, path);
}

std::string path_normalize(PathStyle style, std::string_view path) { return format(style, parse(style, path)); }

std::string path_join(PathStyle style, const std::vector<std::string>& parts) {
  return format(style, join_parsed(style, Parsed{}, parts));
}

std::string path_resolve(PathStyle style, std::string_view cwd, const std::vector<std::string>& parts) {
  Parsed p = join_parsed(style, parse(style, cwd), parts);
  // Must be set before format, because collapse looks at it: "D:..\x" then loses its ".." and
  // becomes "D:\x".
  p.rooted = true;  // on Windows "D:x" off the current drive: from D:'s root
  return format(style, p);
}

std::string path_dirname(PathStyle style, std::string_view path) {
  return style == PathStyle::windows ? windows_dirname(path) : posix_dirname(path);
}

std::string path_basename(PathStyle style, std::string_view path, std::string_view ext) {
  std::string_view base = last_segment(style, path);
  // The longer-than test keeps a name that is nothing but the extension: ".txt" with ext ".txt"
  // stays ".txt", while "a.txt" becomes "a". The comparison is case-sensitive.
  if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) base.remove_suffix(ext.size());
  return std::string(base);
}

std::string path_extname(PathStyle style, std::string_view path) {
  std::string_view base = last_segment(style, path);
  std::size_t dot = base.rfind('.');
  // A dot at index 0 marks a name, not an extension. ".." needs its own test because its last dot
  // is at index 1. "a.tar.gz" gives ".gz" and "a." gives ".".
  if (dot == std::string_view::npos || dot == 0 || base == "..") return "";
  return std::string(base.substr(dot));
}

Answer Handlers::path(const Bridge& bridge, const Call& call) {
  constexpr PathStyle style = kNativePathStyle;
  std::string_view c = call.command;
  if (c == "join" || c == "resolve") {
    Result<std::vector<std::string>> parts = string_list_arg(call, "paths");
    if (!parts.ok()) return Result<json>(parts.error());
    if (c == "join") return Result<json>(json(path_join(style, *parts)));
    return Result<json>(json(path_resolve(style, utf8(bridge.dirs().cwd), *parts)));
  }
  if (c == "resolve_directory") {
    auto directory = call.args.find("directory");
    if (directory == call.args.end() || !directory->is_string()) {
      return Result<json>(invalid_arg(c, "directory", "expected the name of a base directory"));
    }
    Result<std::optional<std::string>> sub = optional_string_arg(call, "path");
    if (!sub.ok()) return Result<json>(sub.error());
    Result<std::filesystem::path> base =
        resolve_directory(directory->get<std::string>(), bridge.dirs(), bridge.context_.config.identifier);
    if (!base.ok()) return Result<json>(base.error());
    std::vector<std::string> parts{utf8(*base)};
    if (*sub) {
      // Checked before joining because path_join can start over at such a part, and the base
      // directory would then be lost from the result.
      if (path_has_root(style, **sub)) return Result<json>(invalid_arg(c, "path", "must be relative"));
      parts.push_back(**sub);
    }
    return Result<json>(json(path_join(style, parts)));
  }

  if (c == "normalize" || c == "dirname" || c == "basename" || c == "extname" || c == "is_absolute") {
    Result<std::string> p = string_arg(call, "path");
    if (!p.ok()) return Result<json>(p.error());
    if (c == "normalize") return Result<json>(json(path_normalize(style, *p)));
    if (c == "dirname") return Result<json>(json(path_dirname(style, *p)));
    if (c == "extname") return Result<json>(json(path_extname(style, *p)));
    if (c == "is_absolute") return Result<json>(json(path_is_absolute(style, *p)));
    // `ext` is read for basename alone; the other commands in this group have returned by now, so
    // a bad `ext` does not make them fail.
    Result<std::optional<std::string>> ext = optional_string_arg(call, "ext");
    if (!ext.ok()) return Result<json>(ext.error());
    return Result<json>(json(path_basename(style, *p, ext->value_or(""))));
  }
  return std::nullopt;
}

}  // namespace shell::bridge
