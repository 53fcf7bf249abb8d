/*
 * Judges a permission request by the page's origin, words the question, and keeps the answers in
 * memory. The origin text from top_level_origin is what the rule compares, the question names and
 * the answers are filed under. The rule does not consult the stored answers; looking them up is a
 * separate call.
 */
#include "web_app/permissions.hpp"

#include <array>

#include "web_app/web_app_origin.hpp"

namespace shell {

namespace {

using web_app_origin::origin_of;
using web_app_origin::same_origin;

}  // namespace

std::string top_level_origin(std::string_view top_document_address) {
  return origin_of(top_document_address).value_or("null");
}

PermissionRule permission_rule(unsigned permissions, std::string_view top_origin, const Url& web_app) {
  constexpr unsigned askable = kNotifications | kMicrophone | kCamera | kClipboardRead | kLocation;
  // One bit outside the askable set denies the whole request: kMicrophone with kOtherPermission is
  // refused, not trimmed to the microphone.
  if (permissions == 0 || (permissions & ~askable) != 0) return PermissionRule::deny;
  if (!same_origin(top_origin, web_app)) return PermissionRule::deny;
  return PermissionRule::ask;
}

std::string permission_question(unsigned permissions, std::string_view top_origin) {
  struct Wording {
    unsigned bit;
    std::string_view text;
  };
  // The combined entry must precede its single ones: matched bits are taken out of `left`, so 6
  // yields one phrase, not two.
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
    // The bit is cleared before this runs, so `left == 0` marks the last phrase: 19 reads "show
    // notifications, use your microphone and know your location".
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

std::string permission_question_detail(std::string_view product_name) {
  return "Your answer holds until " + std::string(product_name) + " is closed.";
}

std::optional<bool> PermissionAnswers::known(std::string_view top_origin, unsigned permissions) const {
  // The mask must match exactly: an answer for 6 does not answer 2.
  auto it = answers_.find(std::make_pair(std::string(top_origin), permissions));
  if (it == answers_.end()) return std::nullopt;
  return it->second;
}

void PermissionAnswers::remember(std::string_view top_origin, unsigned permissions, bool allow) {
  answers_[std::make_pair(std::string(top_origin), permissions)] = allow;
}

}  // namespace shell
