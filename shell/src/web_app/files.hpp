// What the client lets files do to the window, the same on every platform.
#pragma once

#include <string_view>

#include "serving/origin_rules.hpp"

namespace shell {

// Whether a drag over the window reaches the page whose committed address
// is `committed_uri`. The shell's own pages under `origin` (the loader page)
// take no drop: none has a use for one, and the engine lets pages of a local
// scheme load a dropped file's file: address in their place, which would
// also cancel the web application's load under way. Such a drag is refused
// before the engine sees it. Every other page gets drags as the engine
// handles them.
bool page_takes_drops(const AssetOrigin& origin, std::string_view committed_uri);

// Whether the window's top-level document may be replaced by a load of
// `target_uri`. A local file never takes the web application's place: a file
// dropped on the window that the page does not take makes the engine load
// its file: address (showing it, or downloading what it cannot show), and
// the web application, with the user's conversation, would be gone. The
// engine does so only from pages that may show local files (the web
// application's may not), and page_takes_drops keeps drops from the shell's
// own; this refusal holds whatever the engine's rules. Pages cannot load
// file: addresses themselves; nothing else is refused here. An address that
// does not parse is left to the engine.
bool allows_top_level_load(std::string_view target_uri);

}  // namespace shell
