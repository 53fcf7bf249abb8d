#include "win32/links.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shell/new_windows.hpp"
#include "win32/text.hpp"

namespace shell::win32 {

bool open_outside(std::string_view requested, bool user_initiated) {
  if (!user_initiated) return false;
  // Only the parsed, serialised form of an allowed scheme goes out: never a
  // path or a command that the shell would run.
  std::optional<std::string> address = browser_address(requested);
  if (!address) return false;
  const std::wstring wide = widen(*address);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != FALSE;
}

}  // namespace shell::win32
