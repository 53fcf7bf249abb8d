/*
 * Turns a suggested name into a plain file name, finds a free variant of it, decides whether a
 * download may start and words the notices. DownloadConsent holds the only state: the answer per
 * origin, and the unused user actions of one page origin at a time. user_action fills those
 * actions and start spends them; answer and question_gone settle the question that start opened.
 * download_origin supplies an origin in the form that start compares.
 */
#include "web_app/downloads.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "text/ascii.hpp"
#include "web_app/file_names.hpp"
#include "shell/url.hpp"
#include "text/utf8.hpp"

namespace shell {

namespace {

using ascii::iequals;

// Names Windows gives to devices, with or without an extension.
bool is_device_name(std::string_view name) {
  // Cut at the first dot, unlike extension_start, so "con.tar.gz" is tested as "con"; the loop
  // below then drops trailing spaces, so "NUL .txt" matches too.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (iequals(stem, device)) return true;
  }
  // Exactly four characters: "COM1" is a device, "COM10" is not.
  if (stem.size() == 4 && (iequals(stem.substr(0, 3), "COM") || iequals(stem.substr(0, 3), "LPT"))) {
    return stem[3] >= '0' && stem[3] <= '9';
  }
  return false;
}

// The length of the longest prefix of `text` (valid UTF-8) that is at most
// `limit` bytes and ends on a character boundary.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // This is below text.size() after the return above, so text[end] can be read. For "aé" (61 C3
  // A9) and a limit of 2, text[2] is a continuation byte, so the cut moves back to 1 and drops the
  // whole "é".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

// Where the extension starts ("." included), or the end when there is none.
std::size_t extension_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // A dot in first place begins a name, not an extension, and of "a.tar.gz" only ".gz" counts.
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
  // Repaired before anything else, because utf8_prefix relies on valid UTF-8 when the name is
  // shortened.
  std::string text = utf8::repair(suggested);
  std::size_t slash = text.find_last_of("/\\");
  if (slash != std::string::npos) text.erase(0, slash + 1);
  std::string name;
  name.reserve(text.size());
  for (char c : text) {
    // Where char is signed, the bytes of a multibyte character are negative and would be dropped
    // as control characters by the test below.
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
  // Tested after trimming, which can uncover a device name: " CON" has become "CON" and turns into
  // "_CON".
  if (is_device_name(name)) name.insert(name.begin(), '_');
  if (name.size() > kLongestDownloadName) {
    std::string_view whole = name;
    std::size_t dot = extension_start(whole);
    // An extension over 50 bytes is shortened along with the stem, so room below is at least 150.
    // A 210-byte stem with ".txt" has room for 196 bytes, 200 in all.
    if (whole.size() - dot > kLongestDownloadName / 4) dot = whole.size();  // not an extension worth keeping
    std::string_view stem = whole.substr(0, dot);
    std::string_view extension = whole.substr(dot);
    std::size_t room = kLongestDownloadName - extension.size();
    // Built in a separate string, since stem and extension are views into name.
    std::string shortened(stem.substr(0, utf8_prefix(stem, room)));
    shortened += extension;
    name = std::move(shortened);
    // The cut can leave a dot or space at the end that was inside the name before.
    trim(name);
    if (name.empty()) return "download";
  }
  return name;
}

std::string numbered_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  std::size_t dot = extension_start(name);
  // The counter goes before the last extension only: "a.tar.gz" with n = 1 becomes "a.tar (1).gz".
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

bool download_whole(std::uint64_t received, std::uint64_t stated_length, std::string_view content_encoding) {
  if (stated_length == 0) return true;
  // "identity" means no coding, so such a body is still compared by length.
  if (!content_encoding.empty() && !iequals(content_encoding, "identity")) return true;
  return received == stated_length;
}

NamingStep naming_step(NamingMethod method, int error) {
  if (error == 0) return NamingStep::named;
  if (error == EEXIST) return NamingStep::next_name;
  // Compared with || because EOPNOTSUPP and ENOTSUP are the same number on some systems, where two
  // case labels would not compile.
  const bool unsupported = error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
  // The same error can mean different things: EPERM moves link on to the next method but makes
  // rename_no_replace keep the partial file. The last method has no successor, so even an
  // unsupported call ends there.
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
      break;
  }
  return NamingStep::keep_partial;
}

DownloadStart DownloadConsent::start(const std::optional<std::string>& origin, std::chrono::milliseconds now) {
  if (!origin) return DownloadStart::refuse;
  auto it = origins_.find(*origin);
  // A block is tested before the user action below, so a key press cannot get past it.
  if (it != origins_.end() && it->second == State::blocked) return DownloadStart::refuse;
  if (it != origins_.end() && it->second == State::allowed) return DownloadStart::go;
  // take comes last in the chain because it uses up an action: a download of another origin, or
  // one already allowed, leaves it unspent. Going ahead here does not change origins_, so a
  // question still open stays open.
  if (*origin == acting_ && *origin != "null" && actions_.take(now)) return DownloadStart::go;
  if (it != origins_.end()) return DownloadStart::wait;
  origins_.emplace(*origin, State::asked);
  return DownloadStart::ask;
}

void DownloadConsent::answer(const std::string& origin, bool allow) {
  origins_[origin] = allow ? State::allowed : State::blocked;
}

bool DownloadConsent::question_gone(const std::string& origin, bool still_waiting) {
  auto it = origins_.find(origin);
  if (it == origins_.end() || it->second != State::asked) return false;  // answered: nothing to ask
  if (still_waiting) return true;
  // Forgetting the origin lets its next download reach the end of start and ask again; left as
  // asked, it would wait.
  origins_.erase(it);
  return false;
}

namespace {

// The origin `address` has of its own, serialised; "null" for an opaque
// one, nothing when it does not parse.
std::optional<std::string> own_origin(std::string_view address) {
  Result<Url> url = parse_url(address);
  if (!url.ok()) return std::nullopt;
  return url->origin();
}

}  // namespace

void DownloadConsent::user_action(std::string_view page, std::chrono::milliseconds now) {
  // Pages that do not parse share "null" with opaque ones, and start lets no action count for that
  // origin.
  std::string origin = own_origin(page).value_or("null");
  if (origin != acting_) {
    actions_ = UserActions{};  // those delivered to another page are not this one's
    acting_ = origin;
  }
  actions_.add(now);
}

bool download_origin_needs_page(std::string_view request) {
  Result<Url> url = parse_url(request);
  return url.ok() && url->scheme == "data";
}

std::optional<std::string> download_origin(std::string_view request, std::string_view page, bool page_is_one_origin) {
  std::optional<std::string> origin = own_origin(request);
  // Replaces the request's own origin, which is opaque for data:, with the page's or with nothing.
  if (download_origin_needs_page(request)) origin = page_is_one_origin ? own_origin(page) : std::nullopt;
  if (!origin || *origin == "null") return std::nullopt;
  return origin;
}

std::string download_question_text(std::string_view origin) {
  return std::string(origin) + " wants to download files";
}

std::string byte_count(std::uint64_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // Rounded to one decimal, 999.95 kB would read "1000.0 kB": the next unit.
  while (value >= 999.95 && unit + 1 < std::size(units)) {
    value /= 1000.0;
    ++unit;
  }
  // Large enough for the highest count, 2^64 - 1, which reads "18.4 EB".
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string download_progress_text(std::string_view name, std::uint64_t received, std::uint64_t total) {
  std::string text = "Downloading " + std::string(name) + ": " + byte_count(received);
  if (total != 0) text += " of " + byte_count(total);
  return text;
}

std::string download_done_text(std::string_view name, std::string_view folder) {
  return "Downloaded " + std::string(name) + " to " + std::string(folder);
}

std::string download_failed_text(std::string_view name) { return "The download of " + std::string(name) + " failed"; }

std::string download_cancelled_text(std::string_view name) {
  return "The download of " + std::string(name) + " was cancelled";
}

std::string download_kept_text(std::string_view name, std::string_view kept) {
  return "Could not name " + std::string(name) + "; it is kept as " + std::string(kept);
}

}  // namespace shell
