// What the generator reads and writes, and how it says that an input is bad.
#pragma once

#include <filesystem>
#include <string>

namespace contextgen {

// An input problem: the file it is in and what is wrong. It fails the build.
struct InputError {
  std::string text;
};

// "<file>: <where>: <what>", where names the setting (empty: the whole file).
[[noreturn]] void input_error(const std::filesystem::path& file, const std::string& where, const std::string& what);

std::string read_file(const std::filesystem::path& path);

// Writes `text` unless the file already holds exactly that, so that an
// unchanged input rebuilds nothing.
void write_if_changed(const std::filesystem::path& path, const std::string& text);

}  // namespace contextgen
