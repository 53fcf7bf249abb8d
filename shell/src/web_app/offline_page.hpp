// The offline page, the same on every platform: which failed load shows it
// in place of the web application, how long it waits before each attempt,
// its address, and whether a committed document is it. The backends map
// their engine's load events onto these and carry out the answer.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "serving/origin_rules.hpp"
#include "shell/url.hpp"

namespace shell {

// Why a load failed, as far as the client cares.
enum class LoadFailure {
  refused,            // nothing listens there
  reset,              // the connection was closed or reset under the load
  timed_out,
  unreachable,        // no route to the host or network
  name_not_resolved,  // the host name does not resolve
  tls,                // the secure connection could not be set up
  cancelled,          // stopped by the user or replaced by another load
  interrupted,        // ended by a policy (a download, a blocked address)
  http_status,        // the server answered with an error status
  redirected_off_web, // the answer redirected to an address that is not on the web (mailto:, another scheme),
                      // which never replaces the page: nothing the web application can be reached at
  other,
};

// Whether a failed load shows the offline page instead of the engine's
// error: only network-level failures of a load of the web application's
// origin (the engines report only top-level loads' failures here). An HTTP error status is the web application's own
// page and is shown as it is.
bool shows_offline_page(LoadFailure failure, std::string_view failed_uri, const Url& web_app);

// How long the offline page waits before its attempt number `attempt`
// (0 for the first): 1 s, doubling, at most 30 s.
inline constexpr std::chrono::seconds kLongestRetryDelay{30};
std::chrono::seconds retry_delay(unsigned attempt);

// The offline page's address under the shell's asset origin, shown for a
// failed load of `failed_uri`: its query names the address, the seconds the
// page counts down before it tries that address again, the client's name,
// each percent-encoded (all but letters, digits and "-._~"), and the delays
// of the attempts after that one ("then=2,4,8,16,30", the last repeating),
// for an attempt that leaves the page in place. The address never carries
// credentials (see address_without_credentials).
std::string offline_page_address(const AssetOrigin& origin, std::string_view failed_uri, std::chrono::seconds delay,
                                 std::string_view product_name);

// `address` without its user name and password ("http://user:pass@host/"
// is "http://host/"), so that no page shows them; an address that does not
// parse, or has none, as it is.
std::string address_without_credentials(std::string_view address);

// Whether the document at `address` is the offline page: the asset origin's
// kOfflinePage, whatever its query and fragment.
bool is_offline_page(const AssetOrigin& origin, std::string_view address);

// The offline pages a window has shown since the web application last
// answered: each failed load gets the next, longer countdown.
class OfflineRetries {
 public:
  // The offline page for a failed load of `failed_uri`; counts the attempt.
  std::string next_page(const AssetOrigin& origin, std::string_view failed_uri, std::string_view product_name);
  // The window committed the document at `address`: anything but the
  // offline page means something answered, and the next failure starts
  // again at 1 s. Whether the document is the offline page.
  bool committed(const AssetOrigin& origin, std::string_view address);

 private:
  unsigned attempts_ = 0;
};

}  // namespace shell
