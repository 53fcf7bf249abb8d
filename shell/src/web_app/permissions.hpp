// Permission requests: which are put to the user, judged by which origin,
// and the question's words.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/url.hpp"

namespace shell {

// What a page may ask for; a request may combine several (camera and
// microphone together).
enum Permission : std::uint8_t {
  kNotifications = 1,
  kMicrophone = 2,
  kCamera = 4,
  kClipboardRead = 8,
  kLocation = 16,
  kOtherPermission = 128,  // anything else an engine may ask about
};

enum class PermissionRule { ask, deny };

// A request is judged by the origin of the web view's top-level document,
// as browsers judge it: a frame asks with its page's standing and gets only
// what the page delegates to it (an iframe's `allow`, which the engine
// enforces before anyone is asked); the frame's own origin is never what is
// asked about. The origin of the top-level document's address, "null" when
// it has none.
std::string top_level_origin(std::string_view top_document_address);

// The web application's origin may be asked for notifications, the
// microphone, the camera, reading the clipboard and the location; every
// other request, and every request while another origin is at the top, is
// denied without asking.
PermissionRule permission_rule(unsigned permissions, std::string_view top_origin, const Url& web_app);

// The question put to the user, naming the top-level origin: "Allow
// <origin> to use your microphone?".
std::string permission_question(unsigned permissions, std::string_view top_origin);

// The question's title, and the line under it: "Your answer holds until
// <product> is closed."
inline constexpr std::string_view kPermissionQuestionTitle = "Permission request";
std::string permission_question_detail(std::string_view product_name);

// The question's two buttons, Deny the default. A backend may mark a
// letter of each as its mnemonic (GTK: "_Allow", "_Deny").
inline constexpr std::string_view kPermissionAllowLabel = "Allow";
inline constexpr std::string_view kPermissionDenyLabel = "Deny";

// The user's answers in this run, by top-level origin and what was asked.
// They hold until the client ends and are kept nowhere else: never in the
// engine's profile, never on disk.
class PermissionAnswers {
 public:
  // The answer already given to this question, if any.
  [[nodiscard]] std::optional<bool> known(std::string_view top_origin, unsigned permissions) const;
  void remember(std::string_view top_origin, unsigned permissions, bool allow);

 private:
  std::map<std::pair<std::string, unsigned>, bool> answers_;
};

}  // namespace shell
