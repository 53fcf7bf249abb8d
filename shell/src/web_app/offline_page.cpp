#include "web_app/offline_page.hpp"

#include <algorithm>

#include "text/query_text.hpp"
#include "serving/pages.hpp"
#include "web_app/web_app_origin.hpp"

namespace shell {

namespace {

using web_app_origin::origin_of;
using web_app_origin::same_origin;

}  // namespace

bool shows_offline_page(LoadFailure failure, std::string_view failed_uri, const Url& web_app) {
  switch (failure) {
    case LoadFailure::refused:
    case LoadFailure::reset:
    case LoadFailure::timed_out:
    case LoadFailure::unreachable:
    case LoadFailure::name_not_resolved:
    case LoadFailure::tls:
    case LoadFailure::redirected_off_web:
      break;
    default:
      return false;
  }
  std::optional<std::string> origin = origin_of(failed_uri);
  return origin && same_origin(*origin, web_app);
}

std::chrono::seconds retry_delay(unsigned attempt) {
  if (attempt >= 5) return kLongestRetryDelay;  // 2^5 s is past the longest
  return std::min(std::chrono::seconds{1u << attempt}, kLongestRetryDelay);
}

namespace {

// The delays of the attempts after one that waited `delay`, as the page
// reads them: the longer ones of retry_delay's, the last repeating.
std::string later_delays(std::chrono::seconds delay) {
  std::string later;
  for (unsigned attempt = 0;; ++attempt) {
    const std::chrono::seconds next = retry_delay(attempt);
    if (next <= delay && next < kLongestRetryDelay) continue;
    if (!later.empty()) later += ',';
    later += std::to_string(next.count());
    if (next == kLongestRetryDelay) return later;
  }
}

}  // namespace

std::string offline_page_address(const AssetOrigin& origin, std::string_view failed_uri, std::chrono::seconds delay,
                                 std::string_view product_name) {
  return origin.serialize() + std::string(kOfflinePage) +
         "?address=" + query_encoded(address_without_credentials(failed_uri)) +
         "&retry=" + std::to_string(delay.count()) + "&name=" + query_encoded(product_name) +
         "&then=" + later_delays(delay);
}

std::string address_without_credentials(std::string_view address) {
  Result<Url> url = parse_url(address);
  if (!url.ok() || (url->username.empty() && url->password.empty())) return std::string(address);
  url->username.clear();
  url->password.clear();
  return url->href();
}

bool is_offline_page(const AssetOrigin& origin, std::string_view address) {
  return is_shell_page(origin, address, kOfflinePage);
}

bool OfflineRetries::committed(const AssetOrigin& origin, std::string_view address) {
  const bool offline = is_offline_page(origin, address);
  if (!offline) attempts_ = 0;
  return offline;
}

std::string OfflineRetries::next_page(const AssetOrigin& origin, std::string_view failed_uri,
                                      std::string_view product_name) {
  std::string address = offline_page_address(origin, failed_uri, retry_delay(attempts_), product_name);
  if (attempts_ < 64) ++attempts_;  // the delay is at its longest long before; the count never wraps
  return address;
}

}  // namespace shell
