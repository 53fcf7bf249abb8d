// The URL parser against the web-platform-tests URL vectors, and the
// accessors the shell relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/url.hpp"

namespace {

using nlohmann::json;

struct UrlCase {
  std::size_t index = 0;  // position in the vector file, for the test name
  json data;
};

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool is_special_scheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// The authority of a special-scheme input, roughly as the parser sees it:
// after "scheme:" and any slashes, up to the first "/", "\", "?" or "#".
std::string rough_host(const std::string& input, std::string& scheme) {
  const auto colon = input.find(':');
  if (colon == std::string::npos) return {};
  scheme.clear();
  for (char c : input.substr(0, colon)) {
    if (c > ' ' && c != '\t' && c != '\n' && c != '\r') scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  auto rest = input.substr(colon + 1);
  const auto start = rest.find_first_not_of("/\\");
  if (start == std::string::npos) return {};
  rest = rest.substr(start, rest.find_first_of("/\\?#", start) - start);
  const auto at = rest.rfind('@');
  return at == std::string::npos ? rest : rest.substr(at + 1);
}

// A domain that is not plain ASCII (raw or percent-encoded) goes through
// the full IDNA mapping in the URL standard (normalisation, mapping tables,
// which the shell does not carry); the shell lower-cases and encodes (see
// domain_to_ascii). Cases that expect such a host to parse are left out;
// cases that expect failure still run.
bool needs_idna(const json& c) {
  if (c.value("failure", false)) return false;
  std::string scheme;
  const auto host = percent_decode(rough_host(c["input"].get<std::string>(), scheme));
  if (!is_special_scheme(scheme)) return false;
  const bool non_ascii =
      std::any_of(host.begin(), host.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
  return non_ascii || c.value("hostname", std::string()).find("xn--") != std::string::npos;
}

// The cases this parser is for: every vector without a base URL (the shell
// parses absolute addresses only), for every scheme; inputs without a scheme
// must fail. Only the IDNA cases above are left out.
std::vector<UrlCase> load_cases() {
  std::ifstream in(std::string(VANTO_TESTDATA) + "/urltestdata.json", std::ios::binary);
  if (!in) return {};
  const json all = json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::vector<UrlCase> cases;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& c = all[i];
    if (!c.is_object() || !c["base"].is_null() || needs_idna(c)) continue;
    cases.push_back({i, c});
  }
  return cases;
}

const std::vector<UrlCase>& cases() {
  static const std::vector<UrlCase> all = load_cases();
  return all;
}

std::string host_with_port(const shell::Url& u) {
  if (!u.host) return {};
  return *u.host + (u.port ? ":" + std::to_string(*u.port) : "");
}

class WptUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(WptUrl, MatchesExpectation) {
  const auto& c = GetParam().data;
  const auto input = c["input"].get<std::string>();
  const auto result = shell::parse_url(input);
  if (c.value("failure", false)) {
    EXPECT_FALSE(result.ok()) << "accepted as " << result->href();
    return;
  }
  ASSERT_TRUE(result.ok()) << result.error().message;
  const auto& u = *result;
  EXPECT_EQ(u.href(), c["href"].get<std::string>());
  EXPECT_EQ(u.scheme + ":", c["protocol"].get<std::string>());
  EXPECT_EQ(u.username, c["username"].get<std::string>());
  EXPECT_EQ(u.password, c["password"].get<std::string>());
  EXPECT_EQ(host_with_port(u), c["host"].get<std::string>());
  EXPECT_EQ(u.host.value_or(""), c["hostname"].get<std::string>());
  EXPECT_EQ(u.port ? std::to_string(*u.port) : "", c["port"].get<std::string>());
  EXPECT_EQ(u.path, c["pathname"].get<std::string>());
  EXPECT_EQ(u.query && !u.query->empty() ? "?" + *u.query : "", c["search"].get<std::string>());
  EXPECT_EQ(u.fragment && !u.fragment->empty() ? "#" + *u.fragment : "", c["hash"].get<std::string>());
  if (c.contains("origin")) {
    EXPECT_EQ(u.origin(), c["origin"].get<std::string>());
  }
  // The serialisation is a fixed point of the parser.
  const auto again = shell::parse_url(u.href());
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(*again, u);
}

INSTANTIATE_TEST_SUITE_P(Vectors, WptUrl, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<UrlCase>& info) {
                           return "case" + std::to_string(info.param.index);
                         });

TEST(WptUrlFile, IsReadAndCoversTheExpectedCases) {
  // 538 vectors have no base; the IDNA ones (a handful) are left out.
  EXPECT_GT(cases().size(), 520u) << "urltestdata.json missing from " << VANTO_TESTDATA;
}

TEST(ParseUrl, DevelopmentAddress) {
  const auto u = shell::parse_url("http://localhost:3001/");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->scheme, "http");
  EXPECT_EQ(u->host, "localhost");
  EXPECT_EQ(u->port, 3001);
  EXPECT_EQ(u->port_or_default(), 3001);
  EXPECT_EQ(u->path, "/");
  EXPECT_EQ(u->origin(), "http://localhost:3001");
  EXPECT_EQ(u->href(), "http://localhost:3001/");
  EXPECT_TRUE(u->is_special());
}

TEST(ParseUrl, DefaultPortIsElidedButStillKnown) {
  struct Row {
    const char* input;
    const char* href;
    std::optional<std::uint16_t> port_or_default;
  };
  const Row rows[] = {
      {"HTTP://Example.COM:80/a", "http://example.com/a", 80},
      {"https://example.com:443", "https://example.com/", 443},
      {"https://example.com:80", "https://example.com:80/", 80},
      {"ws://h:0080/", "ws://h/", 80},
      {"wss://h", "wss://h/", 443},
      {"ftp://h:21/", "ftp://h/", 21},
      {"sc://h:80/", "sc://h:80/", 80},
      {"sc://h/", "sc://h/", std::nullopt},
      {"file:///tmp", "file:///tmp", std::nullopt},
  };
  for (const auto& r : rows) {
    const auto u = shell::parse_url(r.input);
    ASSERT_TRUE(u.ok()) << r.input;
    EXPECT_EQ(u->href(), r.href) << r.input;
    EXPECT_EQ(u->port_or_default(), r.port_or_default) << r.input;
  }
}

TEST(ParseUrl, RejectsRelativeAndBrokenInput) {
  for (const char* input : {"", "   ", "index.html", "/index.html", "//host/x", "1http://x", "http://", "http://a:b@",
                            "http://[::1", "http://h:65536/", "http://h:1x/", "http://1.2.3.4.5/", "http://ex ample/"}) {
    EXPECT_FALSE(shell::parse_url(input).ok()) << input;
  }
}

TEST(ParseUrl, InvalidUtf8BecomesReplacementCharacter) {
  const auto u = shell::parse_url("http://h/\xC3(\xFF?\x80#\xE2\x82");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->href(), "http://h/%EF%BF%BD(%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
}

TEST(ParseUrl, InternationalHostsTakeTheirAsciiForm) {
  struct Row {
    const char* input;
    const char* href;  // nullptr: refused
  };
  const Row rows[] = {
      {"https://bücher.example/a?q#f", "https://xn--bcher-kva.example/a?q#f"},
      {"https://xn--bcher-kva.example/", "https://xn--bcher-kva.example/"},
      {"http://b%C3%BCcher.example/", "http://xn--bcher-kva.example/"},  // percent-encoded UTF-8
      {"http://user:pw@MÜNCHEN.de:8080/", "http://user:pw@xn--mnchen-3ya.de:8080/"},
      {"http://b%C3cher.example/", nullptr},
      {"http://b\xC3" "cher.example/", nullptr},
      {"http://bücher..example/", nullptr},
      {"http://xn--bcher-kv.example/", nullptr},
      {"sc://bücher/", "sc://b%C3%BCcher/"},  // an opaque host is not a domain
  };
  for (const Row& r : rows) {
    const auto u = shell::parse_url(r.input);
    if (r.href == nullptr) {
      EXPECT_FALSE(u.ok()) << r.input << " -> " << u->href();
    } else {
      ASSERT_TRUE(u.ok()) << r.input << ": " << u.error().message;
      EXPECT_EQ(u->href(), r.href) << r.input;
    }
  }
}

}  // namespace
