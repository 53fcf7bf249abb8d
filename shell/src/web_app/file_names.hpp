// What a file or folder name may not hold on any of our platforms, besides
// separators and control characters: the characters Windows refuses.
#pragma once

#include <string_view>

namespace shell {

inline constexpr std::string_view kRefusedInFileNames = "<>:\"|?*";

}  // namespace shell
