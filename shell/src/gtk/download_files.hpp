// The file-system side of a finished download, free of GTK so that it can be
// tested on a real folder: the data arrives under "<name>.part" and takes the
// first free name of "name", "name (1)", ... once complete.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell::gtk {

inline constexpr std::string_view kPartialSuffix = ".part";

// Gives the finished download at `folder`/`name` + kPartialSuffix its name:
// `name`, else the first of "name (1)", "name (2)", ... that is free and
// that `reserved` does not hold for another download. Never replaces a
// file, and never deletes the finished data: when no name can be given, the
// data stays under its partial name. The name it got.
std::optional<std::string> name_finished_download(const std::filesystem::path& folder, const std::string& name,
                                                  const std::function<bool(const std::filesystem::path&)>& reserved);

}  // namespace shell::gtk
