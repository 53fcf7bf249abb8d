/*
 * Decides where new windows and navigations go and rations what pages may open. new_window and
 * window_navigation both send addresses out of the client through browser_address, which demands a
 * user initiator and a permitted scheme. UserActions queues unused presses, PressCount filters out
 * repeated reports of one key press, and ExternalOpens spends one action per open.
 */
#include "web_app/new_windows.hpp"

#include <algorithm>

#include "text/ascii.hpp"
#include "shell/url.hpp"

namespace shell {

std::optional<std::string> browser_address(std::string_view requested, Initiator initiator) {
  if (initiator != Initiator::user) return std::nullopt;
  Result<Url> url = parse_url(requested);
  if (!url.ok()) return std::nullopt;
  if (url->scheme != "http" && url->scheme != "https" && url->scheme != "mailto") return std::nullopt;
  // mailto has no host to check; for web addresses the optional is tested before it is read.
  if (url->scheme != "mailto" && (!url->host || url->host->empty())) return std::nullopt;
  return url->href();
}

namespace {

bool is_web(const Url& url) {
  return (url.scheme == "http" || url.scheme == "https") && url.host && !url.host->empty();
}

bool is_empty_window(std::string_view address) { return address.empty() || ascii::iequals(address, "about:blank"); }

}  // namespace

NewWindowAnswer new_window(const NewWindowRequest& request, const std::optional<Url>& web_app,
                           std::size_t open_windows) {
  using Place = NewWindowAnswer::Place;
  if (request.initiator != Initiator::user) return {};
  Result<Url> opener = parse_url(request.opener);
  const bool web_opener = opener.ok() && is_web(*opener);
  auto client_window = [&](std::string address) -> NewWindowAnswer {
    // The limit applies to client windows only; an address bound for the browser is not held back
    // by it.
    if (open_windows >= kMostNewWindows) return {.place = Place::nothing, .address = {}, .said = true};
    return {.place = Place::client_window, .address = std::move(address), .said = false};
  };
  if (is_empty_window(request.address)) {
    // Only its opener can ever fill it.
    if (!web_opener || !request.keeps_opener) return {};
    return client_window("about:blank");
  }
  Result<Url> url = parse_url(request.address);
  if (url.ok() && is_web(*url) && web_opener) {
    const std::string origin = url->origin();
    // The web application's own origin gets a client window with or without an opener or popup
    // features. Another origin needs both; otherwise it falls through to the browser.
    if (web_app && origin == web_app->origin()) return client_window(url->href());
    if (request.keeps_opener && request.popup) return client_window(url->href());
  }
  if (std::optional<std::string> address = browser_address(request.address, request.initiator)) {
    return {.place = Place::browser, .address = std::move(*address), .said = false};
  }
  return {};
}

bool click_opens_new_window(ClickButton button, bool ctrl, bool shift) {
  // Ruled out first, so ctrl or shift with the secondary button opens nothing; a primary click
  // needs one of the two keys.
  if (button == ClickButton::none || button == ClickButton::secondary) return false;
  return button == ClickButton::middle || ctrl || shift;
}

bool download_empties_window(bool opened_by_page, std::string_view shown) {
  return opened_by_page && (shown.empty() || shown == "about:blank");
}

WindowNavigation window_navigation(std::string_view target, Initiator initiator, std::string_view asset_scheme) {
  using Verdict = WindowNavigation::Verdict;
  const std::size_t colon = target.find(':');
  const std::string_view scheme = colon == std::string_view::npos ? std::string_view() : target.substr(0, colon);
  for (std::string_view web : {std::string_view("http"), std::string_view("https"), std::string_view("about"),
                               std::string_view("data"), std::string_view("blob"), asset_scheme}) {
    // Without the emptiness test, an address with no colon would match an empty asset_scheme and
    // load.
    if (!scheme.empty() && ascii::iequals(scheme, web)) return {Verdict::load, {}};
  }
  if (ascii::iequals(scheme, "mailto")) {
    if (std::optional<std::string> address = browser_address(target, initiator)) {
      return {Verdict::open_outside, std::move(*address)};
    }
  }
  return {Verdict::ignore, {}};
}

void UserActions::add(std::chrono::milliseconds now) {
  unused_.push_back(now);
  // The oldest action goes, as it would be the first to expire.
  if (unused_.size() > kMostActionsKept) unused_.pop_front();
}

bool UserActions::take(std::chrono::milliseconds now) {
  while (!unused_.empty() && now - unused_.front() > kActionLifetime) unused_.pop_front();
  // The loop above relies on actions being added in time order: it stops at the first one still
  // alive, and one aged exactly kActionLifetime still counts.
  if (unused_.empty()) return false;
  unused_.pop_front();
  return true;
}

bool PressCount::counts(const Press& press) {
  if (press.device == Press::Device::button) return true;
  constexpr std::size_t kKeysKept = 16;  // more than are typed while the page answers one
  // The same time and code mark one key press reported twice. Repeats are not stored, so they do
  // not push other keys out of the list.
  const bool again = std::any_of(keys_.begin(), keys_.end(), [&](const Press& k) {
    return k.time == press.time && k.code == press.code;
  });
  if (again) return false;
  keys_.push_back(press);
  if (keys_.size() > kKeysKept) keys_.pop_front();
  return true;
}

OpenVerdict ExternalOpens::ask(std::chrono::milliseconds now) {
  if (actions_.take(now)) {
    // An open ends the run of refusals, so the next refusal is announced again: refuse, refuse,
    // open, refuse gives drop_and_say, drop, open, drop_and_say.
    said_ = false;
    return OpenVerdict::open;
  }
  return refuse();
}

OpenVerdict ExternalOpens::refuse() {
  if (said_) return OpenVerdict::drop;
  said_ = true;
  return OpenVerdict::drop_and_say;
}

}  // namespace shell
