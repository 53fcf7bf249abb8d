// A top-level load whose secure connection fails its checks (a self-signed,
// expired or misnamed certificate) is never shown as if it were secure: the
// window shows the shell's own page in its place, saying that the connection
// is not private and why, with no way to go on but back to the web
// application. A failure of the web application's own origin is the offline
// page (offline_page.hpp). The backends map their engine's failures onto
// these and carry out the answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "web_app/offline_page.hpp"
#include "serving/origin_rules.hpp"
#include "shell/url.hpp"

namespace shell {

// What the engine found wrong with a certificate; a failed load may have
// several, or none (the secure connection failed before a certificate was
// judged).
enum CertificateProblem : unsigned {
  kUnknownIssuer = 1u << 0,     // not signed by an authority the system trusts (self-signed, say)
  kWrongHost = 1u << 1,         // issued for another name
  kNotYetValid = 1u << 2,
  kExpired = 1u << 3,
  kRevoked = 1u << 4,
  kInsecureAlgorithm = 1u << 5,
  kUncheckable = 1u << 6,       // it could not be checked at all
};

// What a failed load shows in the window.
enum class FailurePage {
  engine,       // the engine's own (or nothing: a cancelled load, a frame's failure)
  offline,      // the offline page, for the web application's origin
  certificate,  // the certificate page
};

// The page for a failed load: the offline page where shows_offline_page
// says so; for a TLS failure of a load of any other origin, the
// certificate page; else the engine's. For top-level loads: a frame's
// failure is the engine's to show.
FailurePage failure_page(LoadFailure failure, std::string_view failed_uri, const Url& web_app);

// The reasons the page gives, in plain words, one per problem in the order
// above; a failure without a named problem gets one general reason.
std::vector<std::string> certificate_reasons(unsigned problems);

// The certificate page's address under the shell's asset origin: its query
// names the failed address (without credentials), each reason, the address
// its button goes back to and the client's name, percent-encoded.
std::string certificate_page_address(const AssetOrigin& origin, std::string_view failed_uri, unsigned problems,
                                     const Url& web_app, std::string_view product_name);

// Whether a committed top-level document at `document_uri` is the engine's
// empty stand-in for a secure connection that failed: an https address whose
// certificate the engine did not verify (`verified`), shown with
// about:blank as its main resource. Under load the engine can report such a
// TLS failure as a cancelled load and commit that stand-in; it gets the
// certificate page too.
bool is_unverified_stand_in(std::string_view document_uri, std::string_view main_resource_uri, bool verified);

// Whether the document at `address` is the certificate page: the asset
// origin's kCertificatePage, whatever its query and fragment.
bool is_certificate_page(const AssetOrigin& origin, std::string_view address);

}  // namespace shell
