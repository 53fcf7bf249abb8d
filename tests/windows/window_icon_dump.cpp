// Prints the generated context's window icon: width, height, then the RGBA
// bytes as hex, so a test on the build machine can compare them with the
// executable's icon resource.
#include <cstdio>

#include "shell/context.hpp"

int main() {
  const shell::AppContext ctx = create_context(kAppAssets);
  const shell::Image& icon = ctx.window_icon;
  std::printf("%u %u\n", icon.width, icon.height);
  for (std::size_t i = 0; i < icon.rgba.size(); ++i)
    std::printf("%02x%s", icon.rgba[i], (i + 1) % 32 == 0 ? "\n" : "");
  return 0;
}
