#include "download_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "web_app/downloads.hpp"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

// One attempt to give `partial` the name `target` by `method`, replacing
// nothing: 0, or the system's error number.
int attempt(NamingMethod method, const fs::path& partial, const fs::path& target) {
  switch (method) {
    case NamingMethod::link:
      if (::link(partial.c_str(), target.c_str()) != 0) return errno;
      ::unlink(partial.c_str());  // the data now has its name
      return 0;
    case NamingMethod::rename_no_replace:
      return ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    case NamingMethod::claim_then_rename: {
      // The name is ours once created exclusively; the rename then replaces
      // only that empty file.
      const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return errno;
      ::close(fd);
      if (::rename(partial.c_str(), target.c_str()) == 0) return 0;
      const int error = errno;
      ::unlink(target.c_str());
      return error;
    }
  }
  return EINVAL;
}

}  // namespace

std::optional<std::string> name_finished_download(const fs::path& folder, const std::string& name,
                                                  const std::function<bool(const fs::path&)>& reserved) {
  const fs::path partial = (folder / name) += kPartialSuffix;
  NamingMethod method = NamingMethod::link;
  for (unsigned n = 0; n < 10000;) {
    const std::string candidate = numbered_name(name, n);
    const fs::path target = folder / candidate;
    if (n > 0 && reserved(target)) {
      ++n;
      continue;
    }
    switch (naming_step(method, attempt(method, partial, target))) {
      case NamingStep::named:
        return candidate;
      case NamingStep::next_name:
        ++n;
        break;
      case NamingStep::next_method:
        method = method == NamingMethod::link ? NamingMethod::rename_no_replace : NamingMethod::claim_then_rename;
        break;
      case NamingStep::keep_partial:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace shell::gtk
