// The certificate page, as tables: which failed loads show it, what it says,
// its address (never the credentials of the address that failed), and the
// engine's empty stand-in for a failed secure connection, which is no page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/url.hpp"
#include "web_app/certificate_page.hpp"
#include "web_app/offline_page.hpp"

namespace shell {
namespace {

TEST(CertificatePage, ATlsFailureOfAnotherOriginGetsTheCertificatePage) {
  const Url web_app = *parse_url("http://localhost:3001/");
  struct Case {
    LoadFailure failure;
    const char* uri;
    FailurePage page;
  } cases[] = {
      {LoadFailure::tls, "https://self-signed.example/", FailurePage::certificate},
      {LoadFailure::tls, "https://localhost:3001/", FailurePage::certificate},  // another scheme: another origin
      {LoadFailure::tls, "http://localhost:3001/app", FailurePage::offline},    // the web application's own
      {LoadFailure::refused, "https://elsewhere.example/", FailurePage::engine},
      {LoadFailure::refused, "http://localhost:3001/", FailurePage::offline},
      {LoadFailure::cancelled, "https://self-signed.example/", FailurePage::engine},
      {LoadFailure::http_status, "https://self-signed.example/", FailurePage::engine},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_page(c.failure, c.uri, web_app), c.page) << c.uri;
}

TEST(CertificatePage, SaysWhyInPlainWords) {
  struct Case {
    unsigned problems;
    std::vector<std::string> reasons;
  } cases[] = {
      {kUnknownIssuer, {"Its certificate is not from an authority this computer trusts; it may be self-signed."}},
      {kWrongHost | kExpired, {"Its certificate was issued for another site.", "Its certificate has expired."}},
      {kNotYetValid,
       {"Its certificate is not valid yet. Check that this computer's date and time are right."}},
      {kRevoked | kInsecureAlgorithm | kUncheckable,
       {"Its certificate has been revoked by the authority that issued it.",
        "Its certificate is signed in a way that is no longer secure.", "Its certificate could not be checked."}},
      {0, {"A secure connection to it could not be set up."}},
  };
  for (const Case& c : cases) EXPECT_EQ(certificate_reasons(c.problems), c.reasons) << c.problems;
}

TEST(CertificatePage, ItsAddressNamesTheSiteWithoutCredentials) {
  const AssetOrigin origin{"app", "localhost"};
  const Url web_app = *parse_url("http://localhost:3001/");
  const std::string page =
      certificate_page_address(origin, "https://user:pass@bad.example:8443/a?b", kUnknownIssuer | kExpired, web_app,
                               "VANTO AI");
  EXPECT_EQ(page,
            "app://localhost/__shell/certificate.html?address=https%3A%2F%2Fbad.example%3A8443%2Fa%3Fb"
            "&reason=Its%20certificate%20is%20not%20from%20an%20authority%20this%20computer%20trusts%3B%20it%20may"
            "%20be%20self-signed.&reason=Its%20certificate%20has%20expired."
            "&back=http%3A%2F%2Flocalhost%3A3001%2F&name=VANTO%20AI");
  EXPECT_TRUE(is_certificate_page(origin, page));
  EXPECT_TRUE(is_certificate_page(origin, "APP://localhost/__shell/certificate.html#x"));
  EXPECT_FALSE(is_certificate_page(origin, "app://localhost/__shell/offline.html?address=x"));
  EXPECT_FALSE(is_certificate_page(origin, "https://bad.example/__shell/certificate.html"));
  EXPECT_FALSE(is_certificate_page(origin, ""));
}

TEST(CertificatePage, TheEnginesEmptyStandInForAFailedConnectionGetsIt) {
  struct Case {
    const char* document;
    const char* main_resource;
    bool verified;
    bool stand_in;
  } cases[] = {
      {"https://self-signed.example/private", "about:blank", false, true},
      {"HTTPS://self-signed.example/", "about:blank", false, true},
      {"https://self-signed.example/private", "about:blank", true, false},  // verified: the page's own blank
      {"https://site.example/", "https://site.example/", false, false},     // the address's own document
      {"http://site.example/", "about:blank", false, false},                 // not a secure address
      {"about:blank", "about:blank", false, false},
      {"https://self-signed.example/", "app://localhost/__shell/certificate.html?address=x", false, false},
      {"", "about:blank", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_unverified_stand_in(c.document, c.main_resource, c.verified), c.stand_in)
        << c.document << " " << c.main_resource << " " << c.verified;
  }
}

}  // namespace
}  // namespace shell
