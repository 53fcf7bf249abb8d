#include "input.hpp"

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace contextgen {

void input_error(const fs::path& file, const std::string& where, const std::string& what) {
  throw InputError{file.string() + ": " + (where.empty() ? "" : where + ": ") + what};
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) input_error(path, "", "cannot be read");
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_if_changed(const fs::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (in && std::string(std::istreambuf_iterator<char>(in), {}) == text) return;
  in.close();
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw InputError{path.string() + ": cannot be written"};
}

}  // namespace contextgen
