// Where the user is when the window's document is not the web
// application's: a same-window link, a redirect, a sign-in through another
// site. A thin bar above the page names that origin and whether its
// connection is secure, with a button that loads the web application again.
// The texts are here so that every platform shows the same words.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "serving/origin_rules.hpp"
#include "shell/url.hpp"

namespace shell {

struct OriginBar {
  // The document's origin as the user reads it: "https://accounts.example.com",
  // "http://127.0.0.2:3002" (the port only when it is not the scheme's
  // default, never a user name or password); for a document without a
  // network origin its scheme ("data:") or, for about: and file:, its
  // address without query and fragment ("about:blank").
  std::string origin;
  bool secure = false;  // https (or wss): the connection is encrypted
  bool operator==(const OriginBar&) const = default;
};

// The bar for a window whose top-level document is at `top_document_uri`,
// or nothing: for the web application's origin, the shell's own pages (at
// `assets`, such as the loader; the offline page stands at the web
// application's address) and a window with no document yet (an empty
// address). An address that does not parse gets
// a bar that says so (kUnknownOrigin). Under `failed_certificate` (the
// window shows the shell's certificate page for that address, see
// certificate_page.hpp, or the engine has not verified the document's
// certificate) its connection is never called secure.
std::optional<OriginBar> origin_bar(std::string_view top_document_uri, const Url& web_app,
                                    const AssetOrigin& assets, bool failed_certificate = false);

inline constexpr std::string_view kUnknownOrigin = "Unknown site";

// The origin of the document at `document_uri` as the bar names it (see
// OriginBar::origin), the web application's too; kUnknownOrigin for an
// address that does not parse.
std::string document_origin_text(std::string_view document_uri);

// "Secure connection" or "Not secure".
std::string_view origin_bar_security_text(bool secure);

// The button that loads the web application again: "Back to <product name>".
std::string origin_bar_button_text(std::string_view product_name);

// The button always lands. The other origin's page is asked to let go (its
// leave question, if it has one, is the engine's); a page that does not
// let the web application's load start within this time is blocked (in a
// dialog of its own, in a loop), and its web process is ended so that the
// web application loads in a new one. A leave question stops the clock:
// the user answers it.
inline constexpr std::chrono::milliseconds kReturnDeadline{3000};

// Whether a load of `uri` is the web application's (its origin): the one
// the button asked for has started, not another the page started instead.
bool loads_web_app(std::string_view uri, const Url& web_app);

// The bar over a page whose web process does not answer names who does not
// respond: "<origin> is not responding." for a document of another origin
// (`bar`, as origin_bar gives it for the committed document), else
// "<product name> is not responding.".
std::string not_responding_text(std::string_view product_name, const std::optional<OriginBar>& bar);

// What the client's own reload of a page whose web process failed or stopped
// answering loads, for the document at `top_document_uri`: the same page
// again (nothing) when it is the web application's or one of the shell's
// own, else the web application's address. The client's recovery never
// brings another origin's page back over the web application: a page that
// hangs its process is left, as "Back to <product name>" would leave it.
std::optional<std::string> recovery_address(std::string_view top_document_uri, const Url& web_app,
                                            const AssetOrigin& assets);

}  // namespace shell
