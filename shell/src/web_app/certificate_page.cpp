/*
 * Picks what a failed load shows and builds the certificate page's address, whose query carries
 * all the values that address hands to the page. certificate_page_address takes its wording from
 * certificate_reasons, which returns at least one sentence, so a reason parameter is present even
 * when no problem is known. Nothing here keeps state.
 */
#include "web_app/certificate_page.hpp"

#include <array>
#include <utility>

#include "text/query_text.hpp"
#include "serving/pages.hpp"

namespace shell {

FailurePage failure_page(LoadFailure failure, std::string_view failed_uri, const Url& web_app) {
  // Asked first, so a TLS failure that the offline rule claims does not reach the certificate
  // page.
  if (shows_offline_page(failure, failed_uri, web_app)) return FailurePage::offline;
  if (failure == LoadFailure::tls) return FailurePage::certificate;
  return FailurePage::engine;
}

std::vector<std::string> certificate_reasons(unsigned problems) {
  static constexpr std::array<std::pair<CertificateProblem, std::string_view>, 7> kReasons{{
      {kUnknownIssuer, "Its certificate is not from an authority this computer trusts; it may be self-signed."},
      {kWrongHost, "Its certificate was issued for another site."},
      {kNotYetValid, "Its certificate is not valid yet. Check that this computer's date and time are right."},
      {kExpired, "Its certificate has expired."},
      {kRevoked, "Its certificate has been revoked by the authority that issued it."},
      {kInsecureAlgorithm, "Its certificate is signed in a way that is no longer secure."},
      {kUncheckable, "Its certificate could not be checked."},
  }};
  std::vector<std::string> reasons;
  for (const auto& [problem, text] : kReasons) {
    // A mask of 10 (kWrongHost 2 and kExpired 8) gives two reasons, in table order; bits outside
    // the table add none.
    if ((problems & problem) != 0) reasons.emplace_back(text);
  }
  if (reasons.empty()) reasons.emplace_back("A secure connection to it could not be set up.");
  return reasons;
}

std::string certificate_page_address(const AssetOrigin& origin, std::string_view failed_uri, unsigned problems,
                                     const Url& web_app, std::string_view product_name) {
  // Credentials are removed before encoding, which would otherwise carry them into the page's
  // address. Encoding each value keeps an "&" or "#" inside it from ending its parameter early.
  std::string address = origin.serialize() + std::string(kCertificatePage) +
                        "?address=" + query_encoded(address_without_credentials(failed_uri));
  for (const std::string& reason : certificate_reasons(problems)) address += "&reason=" + query_encoded(reason);
  return address + "&back=" + query_encoded(web_app.href()) + "&name=" + query_encoded(product_name);
}

bool is_unverified_stand_in(std::string_view document_uri, std::string_view main_resource_uri, bool verified) {
  if (verified || main_resource_uri != "about:blank") return false;
  Result<Url> url = parse_url(document_uri);
  return url.ok() && url->scheme == "https";
}

bool is_certificate_page(const AssetOrigin& origin, std::string_view address) {
  return is_shell_page(origin, address, kCertificatePage);
}

}  // namespace shell
