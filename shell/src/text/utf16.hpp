// UTF-8 <-> UTF-16 for the Windows code of the core and of the backend.
#pragma once

#include <string>
#include <string_view>

namespace shell::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace shell::win32
