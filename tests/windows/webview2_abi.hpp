// The layout of the hand-declared WebView2 interfaces as the compiler sees
// it, for the tests that hold it against the published ABI.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shell::win32 {

struct MethodSlot {
  std::string_view name;
  std::ptrdiff_t slot;  // vtable index; -1 if the member is not virtual
};

struct InterfaceLayout {
  std::string_view name;
  std::string iid;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, from __uuidof
  std::string_view base;            // "IUnknown", or the interface this one extends
  std::vector<MethodSlot> methods;  // IUnknown's three and the interface's own, not those it inherits
};

// Every interface webview2.hpp declares in full.
std::vector<InterfaceLayout> declared_interfaces();

}  // namespace shell::win32
