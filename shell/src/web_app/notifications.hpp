// What a page's notification becomes on the desktop, the same wherever the
// client hands notifications to a service of the desktop's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The capability a desktop notification service advertises when it reads
// the body as markup (a subset of XML: <b>, <a href>, <img src>, entities).
inline constexpr std::string_view kBodyMarkupCapability = "body-markup";

// Whether a service with these capabilities reads markup.
bool reads_markup(const std::vector<std::string>& capabilities);

// `text` with the characters markup gives a meaning to (&, <, >, ", ')
// written as entities, so that a service reading markup shows them as they
// are.
std::string escape_markup(std::string_view text);

struct DesktopNotification {
  std::string summary;
  std::string body;
  bool operator==(const DesktopNotification&) const = default;
};

// A page's notification for the desktop: a page's title and body are plain
// text, and a link, an image of a local file or a line made to look like
// the desktop's own must not come out of them, so for a service that reads
// markup (`markup`) both are escaped. The body's first line names the
// origin the notification comes from (`origin`, as the user reads it), so
// that no page speaks in another's name; the page's body follows it.
DesktopNotification desktop_notification(std::string_view title, std::string_view body, std::string_view origin,
                                         bool markup);

}  // namespace shell
