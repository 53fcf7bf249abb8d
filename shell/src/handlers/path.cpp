// plugin:path|* : path arithmetic on "/"-separated paths, and the per-user
// folders. Purely lexical: nothing here touches the file system.
#include "handlers.hpp"

namespace shell::bridge {
namespace {

// Splits on "/" and drops empty pieces, so "/a//b/" gives "a" and "b". The results are views into
// `path`, whose characters must outlive them.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // After the last piece `start` becomes size() + 1, which ends the loop; an empty path goes round
  // once and adds nothing.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The size check keeps a lone slash: "a//" becomes "a", but "///" becomes "/".
std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// One item that is not a string fails the whole list; an empty list is accepted.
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

}  // namespace

bool path_is_absolute(std::string_view path) { return path.starts_with('/'); }

// Resolves "." and ".." with `kept` as a stack: "/a/./b/../c" pushes a and b, pops b, pushes c and
// gives "/a/c". The result is never empty, and has no trailing slash unless it is the root.
std::string path_normalize(std::string_view path) {
  bool absolute = path_is_absolute(path);
  std::vector<std::string_view> kept;
  for (std::string_view s : segments(path)) {
    if (s == ".") continue;
    if (s == "..") {
      // A ".." already kept stands for an unknown folder, so a further one must not cancel it:
      // "../../x" stays as it is.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(s);  // above a relative start: kept
      }  // above the root: the root
      continue;
    }
    kept.push_back(s);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  // Only a relative path can come out empty, as "a/.." or "" does; it then names the current
  // folder.
  if (out.empty()) out = ".";
  return out;
}

// Later absolute parts start over, as when changing directory step by step.
std::string path_join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    // The first part that is not empty is taken as it is, since a "/" before it would turn a
    // relative path into an absolute one.
    if (path_is_absolute(part) || joined.empty()) {
      joined = part;
    } else {
      joined += '/';
      joined += part;
    }
  }
  return path_normalize(joined);
}

// Puts `cwd` in front as the first part, so that an absolute part replaces it: "/home" with "a",
// "/b", "c" gives "/b/c".
std::string path_resolve(std::string_view cwd, const std::vector<std::string>& parts) {
  std::vector<std::string> all{std::string(cwd)};
  all.insert(all.end(), parts.begin(), parts.end());
  std::string joined = path_join(all);
  if (path_is_absolute(joined)) return joined;
  // Reached when `cwd` is itself relative or empty and no part is absolute. The second
  // normalization drops any leading ".." now that the path is rooted: "../x" becomes "/x".
  std::string rooted(1, '/');
  rooted += joined;
  return path_normalize(rooted);
}

// Trailing slashes are ignored first, so "/a/b/" gives "/a". The cut is stripped again for doubled
// slashes: "a//b" gives "a", not "a/".
std::string path_dirname(std::string_view path) {
  path = strip_trailing_slashes(path);
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(strip_trailing_slashes(path.substr(0, slash)));
}

std::string path_basename(std::string_view path, std::string_view ext) {
  path = strip_trailing_slashes(path);
  if (path == "/") return "";
  std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The size test keeps a name that consists of the extension alone: ".txt" without ".txt" stays
  // ".txt".
  if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) base.remove_suffix(ext.size());
  return std::string(base);
}

std::string path_extname(std::string_view path) {
  std::string base = path_basename(path);
  std::size_t dot = base.rfind('.');
  // A leading dot starts a name rather than an extension: ".profile" gives "", while "a.tar.gz"
  // gives ".gz".
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot);
}

// Picks the operation by command name. Bad arguments come back as an error inside the answer,
// whereas a command not listed here gives nullopt.
Answer Handlers::path(const Bridge& bridge, const Call& call) {
  std::string_view c = call.command;
  if (c == "join" || c == "resolve") {
    Result<std::vector<std::string>> parts = string_list_arg(call, "paths");
    if (!parts.ok()) return Result<json>(parts.error());
    if (c == "join") return Result<json>(json(path_join(*parts)));
    return Result<json>(json(path_resolve(bridge.dirs().cwd.string(), *parts)));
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
    std::vector<std::string> parts{base->string()};
    if (*sub) {
      // path_join() starts over at an absolute part, which would discard the base directory.
      if (path_is_absolute(**sub)) return Result<json>(invalid_arg(c, "path", "must be relative"));
      parts.push_back(**sub);
    }
    return Result<json>(json(path_join(parts)));
  }

  if (c == "normalize" || c == "dirname" || c == "basename" || c == "extname" || c == "is_absolute") {
    Result<std::string> p = string_arg(call, "path");
    if (!p.ok()) return Result<json>(p.error());
    if (c == "normalize") return Result<json>(json(path_normalize(*p)));
    if (c == "dirname") return Result<json>(json(path_dirname(*p)));
    if (c == "extname") return Result<json>(json(path_extname(*p)));
    if (c == "is_absolute") return Result<json>(json(path_is_absolute(*p)));
    // Only "basename" gets this far; a missing "ext" becomes "", which strips nothing.
    Result<std::optional<std::string>> ext = optional_string_arg(call, "ext");
    if (!ext.ok()) return Result<json>(ext.error());
    return Result<json>(json(path_basename(*p, ext->value_or(""))));
  }
  return std::nullopt;
}

}  // namespace shell::bridge
