/*
 * Decides what the desktop shell does when a load fails, a page asks for a permission, or a link
 * or download leaves the page; acting on the answer is left to the caller. Addresses are parsed
 * and then compared by origin, so one that does not parse never counts as the web app. For
 * retries, the caller reports each commit and asks for the next offline page after a failure; the
 * attempt counter between those two calls is the state kept here. Download names are cleaned
 * first, then numbered until one is free.
 */
#include "shell/desktop.hpp"

#include <array>
#include <cerrno>
#include <cstddef>

#include "ascii.hpp"
#include "file_names.hpp"
#include "shell/pages.hpp"
#include "utf8.hpp"

namespace shell {

namespace {

// The origin of an address, or nothing when it has none to compare ("null").
std::optional<std::string> origin_of(std::string_view uri) {
  // An address that does not parse and one with an opaque origin both end as nothing, so callers
  // have a single case to refuse.
  Result<Url> url = parse_url(uri);
  if (!url.ok()) return std::nullopt;
  std::string origin = url->origin();
  if (origin == "null") return std::nullopt;
  return origin;
}

// Two opaque origins both read "null" and would compare equal, so a web app without a real origin
// matches no page.
bool same_origin(std::string_view origin, const Url& web_app) {
  std::string app = web_app.origin();
  return app != "null" && origin == app;
}

using ascii::iequals;

// Names Windows gives to devices, with or without an extension.
bool is_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (iequals(stem, device)) return true;
  }
  // Exactly four characters: "com1.txt" leaves the stem "com1" and matches, while "COM10" has five
  // and does not.
  if (stem.size() == 4 && (iequals(stem.substr(0, 3), "COM") || iequals(stem.substr(0, 3), "LPT"))) {
    return stem[3] >= '0' && stem[3] <= '9';
  }
  return false;
}

// The length of the longest prefix of `text` (valid UTF-8) that is at most
// `limit` bytes and ends on a character boundary.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[end] is the first byte left out. If it continues a character, the cut moves back to that
  // character's start: "aé" is 61 C3 A9, so a limit of 2 gives 1.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

// Where the extension starts ("." included), or the end when there is none.
std::size_t extension_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".bashrc" gives 7, its size, while "a.tar.gz" gives 5.
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

}  // namespace

bool shows_offline_page(LoadFailure failure, bool top_level, std::string_view failed_uri, const Url& web_app) {
  switch (failure) {
    case LoadFailure::refused:
    case LoadFailure::reset:
    case LoadFailure::timed_out:
    case LoadFailure::unreachable:
    case LoadFailure::name_not_resolved:
    case LoadFailure::tls:
      break;
    default:
      return false;
  }
  if (!top_level) return false;
  std::optional<std::string> origin = origin_of(failed_uri);
  return origin && same_origin(*origin, web_app);
}

std::chrono::seconds retry_delay(unsigned attempt) {
  // Attempts 0 to 4 stand for 1, 2, 4, 8 and 16 seconds before the cap. Returning early also keeps
  // the shift below the width of unsigned, past which it is undefined.
  if (attempt >= 5) return kLongestRetryDelay;  // 2^5 s is past the longest
  return std::min(std::chrono::seconds{1u << attempt}, kLongestRetryDelay);
}

std::string offline_page_address(const AssetOrigin& origin, std::string_view failed_uri, std::chrono::seconds delay,
                                 std::string_view product_name) {
  auto encoded = [](std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
      // Unsigned, so that a byte above 0x7F still gives digit indexes of 0 to 15: "é" (C3 A9)
      // becomes "%C3%A9".
      auto b = static_cast<unsigned char>(c);
      const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (alnum || c == '-' || c == '.' || c == '_' || c == '~') {
        out.push_back(c);
      } else {
        out += {'%', kDigits[b >> 4], kDigits[b & 15]};
      }
    }
    return out;
  };
  // Both texts are encoded, so a "&" or "=" in the failed address cannot end its parameter or
  // start another.
  return origin.serialize() + std::string(kOfflinePage) + "?address=" + encoded(failed_uri) +
         "&retry=" + std::to_string(delay.count()) + "&name=" + encoded(product_name);
}

bool is_offline_page(const AssetOrigin& origin, std::string_view address) {
  std::optional<std::string> path = asset_request_path(origin, address);
  if (!path) return false;
  // The query varies with address and delay, so it is cut off before comparing. Without a "?",
  // find gives npos and the whole path is compared.
  return std::string_view(*path).substr(0, path->find('?')) == kOfflinePage;
}

bool OfflineRetries::committed(const AssetOrigin& origin, std::string_view address) {
  const bool offline = is_offline_page(origin, address);
  // The offline page's own commit keeps the count; otherwise each retry would wait 1 second again.
  if (!offline) attempts_ = 0;
  return offline;
}

std::string OfflineRetries::next_page(const AssetOrigin& origin, std::string_view failed_uri,
                                      std::string_view product_name) {
  // The delay uses the count before it is raised: the first failure waits 1 second, the next 2,
  // then 4.
  std::string address = offline_page_address(origin, failed_uri, retry_delay(attempts_), product_name);
  if (attempts_ < 64) ++attempts_;  // the delay is at its longest long before; the count never wraps
  return address;
}

std::optional<std::string> browser_address(std::string_view requested, Initiator initiator) {
  if (initiator != Initiator::user) return std::nullopt;
  Result<Url> url = parse_url(requested);
  if (!url.ok()) return std::nullopt;
  if (url->scheme != "http" && url->scheme != "https" && url->scheme != "mailto") return std::nullopt;
  // A mailto address has no host to require; the web schemes need one that is not empty.
  if (url->scheme != "mailto" && (!url->host || url->host->empty())) return std::nullopt;
  return url->href();
}

std::string download_file_name(std::string_view suggested) {
  // Repaired before anything else, because utf8_prefix below relies on valid UTF-8.
  std::string text = utf8::repair(suggested);
  std::size_t slash = text.find_last_of("/\\");
  if (slash != std::string::npos) text.erase(0, slash + 1);
  std::string name;
  name.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) continue;
    if (kRefusedInFileNames.find(c) != std::string_view::npos) {
      name.push_back('_');
      continue;
    }
    name.push_back(c);
  }
  auto trim = [](std::string& s) {
    std::size_t from = s.find_first_not_of(". ");
    if (from == std::string::npos) {
      s.clear();
      return;
    }
    std::size_t to = s.find_last_not_of(". ");
    s = s.substr(from, to - from + 1);
  };
  trim(name);
  if (name.empty()) return "download";
  // Comes after trimming, which can bare a device name: " CON" becomes "CON" and then "_CON".
  if (is_device_name(name)) name.insert(name.begin(), '_');
  if (name.size() > kLongestDownloadName) {
    std::string_view whole = name;
    std::size_t dot = extension_start(whole);
    // A longer extension counts as part of the stem, so at least three quarters of the limit stay
    // for the stem.
    if (whole.size() - dot > kLongestDownloadName / 4) dot = whole.size();  // not an extension worth keeping
    std::string_view stem = whole.substr(0, dot);
    std::string_view extension = whole.substr(dot);
    std::size_t room = kLongestDownloadName - extension.size();
    std::string shortened(stem.substr(0, utf8_prefix(stem, room)));
    shortened += extension;
    // stem and extension are views into name, so the result is built apart and moved in once both
    // have been read.
    name = std::move(shortened);
    trim(name);
    if (name.empty()) return "download";
  }
  return name;
}

std::string numbered_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  // The number goes before the last extension: "a.tar.gz" with 1 gives "a.tar (1).gz".
  std::size_t dot = extension_start(name);
  std::string out(name.substr(0, dot));
  out += " (" + std::to_string(n) + ")";
  out += name.substr(dot);
  return out;
}

std::optional<std::string> free_name(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  for (unsigned n = 0; n < 10000; ++n) {
    std::string candidate = numbered_name(name, n);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

NamingStep naming_step(NamingMethod method, int error) {
  if (error == 0) return NamingStep::named;
  // Tested before the method is looked at: a taken name calls for another name, not another way of
  // naming.
  if (error == EEXIST) return NamingStep::next_name;
  const bool unsupported = error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
  switch (method) {
    case NamingMethod::link:
      // EPERM: the file system has no hard links; EMLINK: the file has
      // as many as it may.
      if (unsupported || error == EPERM || error == EMLINK) return NamingStep::next_method;
      break;
    case NamingMethod::rename_no_replace:
      // EINVAL: the file system does not know the flag.
      if (unsupported || error == EINVAL) return NamingStep::next_method;
      break;
    case NamingMethod::claim_then_rename:
      // There is no further method to fall back to, so an error other than EEXIST keeps the
      // partial file.
      break;
  }
  return NamingStep::keep_partial;
}

std::string top_level_origin(std::string_view top_document_address) {
  // "null" never passes same_origin, so permission_rule denies a page without a usable origin.
  return origin_of(top_document_address).value_or("null");
}

PermissionRule permission_rule(unsigned permissions, std::string_view top_origin, const Url& web_app) {
  constexpr unsigned askable = kNotifications | kMicrophone | kCamera | kClipboardRead | kLocation;
  // All or nothing: one unknown bit denies the whole request, even when the other bits could be
  // asked for.
  if (permissions == 0 || (permissions & ~askable) != 0) return PermissionRule::deny;
  if (!same_origin(top_origin, web_app)) return PermissionRule::deny;
  return PermissionRule::ask;
}

std::string permission_question(unsigned permissions, std::string_view top_origin) {
  struct Wording {
    unsigned bit;
    std::string_view text;
  };
  // The joint camera and microphone entry must stand before the single ones. It takes both bits at
  // once; after them it would never match.
  constexpr std::array<Wording, 6> wordings{{
      {kNotifications, "show notifications"},
      {kMicrophone | kCamera, "use your camera and microphone"},
      {kMicrophone, "use your microphone"},
      {kCamera, "use your camera"},
      {kClipboardRead, "read your clipboard"},
      {kLocation, "know your location"},
  }};
  std::string asks;
  unsigned left = permissions;
  auto add = [&](std::string_view text) {
    // The caller clears the bits from left first, so zero marks the last item: notifications,
    // microphone and location read "show notifications, use your microphone and know your
    // location".
    if (!asks.empty()) asks += left == 0 ? " and " : ", ";
    asks += text;
  };
  for (const Wording& w : wordings) {
    if ((left & w.bit) == w.bit) {
      left &= ~w.bit;
      add(w.text);
    }
  }
  if (asks.empty()) asks = "use a feature of this computer";
  return "Allow " + std::string(top_origin) + " to " + asks + "?";
}

bool keeps_menu_item(MenuItem item, bool developer_tools) { return item == MenuItem::other || developer_tools; }

}  // namespace shell
