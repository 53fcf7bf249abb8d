// Arbitrary bytes into the URL parser: no crash, and whatever parses
// serialises to an address that parses back to the same URL.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto url = shell::parse_url(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!url) return 0;
  const std::string href = url->href();
  const auto again = shell::parse_url(href);
  if (!again || !(*again == *url) || again->href() != href) {
    std::fprintf(stderr, "href does not re-parse to itself: \"%s\" -> %s\n", href.c_str(),
                 again ? again->href().c_str() : again.error().message.c_str());
    std::abort();
  }
  (void)url->origin();
  return 0;
}
