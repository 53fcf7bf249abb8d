// The shell's own script world in every web view: the bridge's transport
// and its message channel live there (transport.cpp), beside the scripts
// and calls of the shell's own that no page script may see or replace (the
// keys a page let pass, the drop guard, the paint watch).
#pragma once

namespace shell::gtk {

inline constexpr const char* kBridgeWorld = "shell-bridge";
inline constexpr const char* kBridgeChannel = "shell";

}  // namespace shell::gtk
