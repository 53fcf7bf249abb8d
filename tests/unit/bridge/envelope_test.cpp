// The envelope every transport wraps a request in, and who sent it: one
// reader and one rule for both backends (their asset origins below).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>

#include "bridge/envelope.hpp"

namespace {

using namespace shell;
using namespace shell::bridge;
using nlohmann::json;

const std::string kDoc = "0123456789abcdef0123456789abcdef";

std::string envelope_text(const std::string& request, const std::string& doc = kDoc) {
  return json{{"url", "app://localhost/index.html"}, {"top", true}, {"doc", doc}, {"request", request}}.dump();
}

TEST(Envelope, ReadsTheTransportsShape) {
  auto read = read_envelope(envelope_text(R"({"id":1})"));
  ASSERT_TRUE(std::holds_alternative<Envelope>(read));
  const auto& e = std::get<Envelope>(read);
  EXPECT_EQ(e.url, "app://localhost/index.html");
  EXPECT_TRUE(e.top);
  EXPECT_EQ(e.document, kDoc);
  EXPECT_EQ(e.request, R"({"id":1})");
}

TEST(Envelope, WhatAPagePutsAroundItIsReadPastNotBuilt) {
  // However deep the padding goes, the reader keeps no tree of it: a page
  // cannot make the client hold more than the envelope's own strings.
  const std::string text = envelope_text(R"({"id":1})");
  for (std::size_t depth : {std::size_t{1}, std::size_t{64}, std::size_t{1} << 20}) {
    std::string padded = text.substr(0, text.size() - 1) + R"(,"pad":)" + std::string(depth, '[') +
                         std::string(depth, ']') + R"(,"more":{"a":[1,2]}})";
    auto read = read_envelope(padded);
    ASSERT_TRUE(std::holds_alternative<Envelope>(read)) << depth;
    EXPECT_EQ(std::get<Envelope>(read).request, R"({"id":1})") << depth;
  }
}

TEST(Envelope, ABadOneIsAnsweredWhereItNamesADocument) {
  struct Case {
    std::string text;
    bool answerable;  // names a document the reply can go to
  };
  const std::string rest = R"("url":"x","top":true)";
  const Case cases[] = {
      {"", false},
      {"not json", false},
      {"[]", false},
      {"{}", false},
      {"{" + rest + R"(,"request":"{}"})", false},
      {"{" + rest + R"(,"doc":"../../x","request":"{}"})", false},
      {"{" + rest + R"(,"doc":"","request":"{}"})", false},
      {"{" + rest + R"(,"doc":"Doc-1","request":"{}"})", false},
      {"{" + rest + R"(,"doc":42,"request":"{}"})", false},
      {"{" + rest + R"(,"doc":")" + std::string(65, 'a') + R"(","request":"{}"})", false},
      {R"({"url":1,"top":true,"doc":")" + kDoc + R"(","request":"{}"})", true},
      {R"({"url":"x","top":"yes","doc":")" + kDoc + R"(","request":"{}"})", true},
      {R"({"top":true,"doc":")" + kDoc + R"(","request":"{}"})", true},
      {"{" + rest + R"(,"doc":")" + kDoc + R"("})", true},
      {"{" + rest + R"(,"doc":")" + kDoc + R"(","request":{"id":1}})", true},
      // Deep nesting is skipped, never built.
      {"{" + rest + R"(,"doc":")" + kDoc + R"(","request":)" + std::string(100000, '[') +
           std::string(100000, ']') + "}",
       true},
  };
  for (const Case& c : cases) {
    auto read = read_envelope(c.text);
    ASSERT_TRUE(std::holds_alternative<BadEnvelope>(read)) << c.text.substr(0, 80);
    const auto& bad = std::get<BadEnvelope>(read);
    EXPECT_EQ(bad.document.has_value(), c.answerable) << c.text.substr(0, 80);
    if (c.answerable) {
      EXPECT_EQ(*bad.document, kDoc);
    }
    json reply = json::parse(bad.reply);
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["error"].get<std::string>().rfind("Malformed bridge message: ", 0), 0u) << bad.reply;
  }
}

TEST(Envelope, ARequestWithinTheBridgesLimitArrivesWhole) {
  // Escaping the request into the envelope may double it.
  const std::string big_request = R"({"id":1,"s":")" + std::string(kMaxMessageBytes - 64, '\\') + "\"}";
  auto big = read_envelope(envelope_text(big_request));
  ASSERT_TRUE(std::holds_alternative<Envelope>(big));
  EXPECT_EQ(std::get<Envelope>(big).request, big_request);
  // A longer text is read from its start: the request's id and document.
  const std::string huge = envelope_text(R"({"id":5,"cmd":"x","s":")" + std::string(kMaxEnvelopeLength, 'a') + "\"}");
  auto read = read_envelope(huge);
  ASSERT_TRUE(std::holds_alternative<BadEnvelope>(read));
  EXPECT_EQ(std::get<BadEnvelope>(read).document, kDoc);
  EXPECT_EQ(json::parse(std::get<BadEnvelope>(read).reply)["id"], 5);
}

TEST(Envelope, AnOverlongTextIsAnsweredFromItsStart) {
  // The request's start holds every kind of escape the envelope can have, so
  // that the cut falls inside each of them.
  const std::string request = "{\"id\":7,\"cmd\":\"plugin:app|version\",\"args\":{\"s\":\"q\\\"b\\\\n\\n\\u0001"
                              "\x01" "\x1f" "\xC3\xA9\xF0\x9F\x98\x80\\ud83d\\ude00" + std::string(100, 'x');
  const std::string envelope = envelope_text(request);
  const std::size_t from = envelope.find("\\\"s\\\"");
  ASSERT_NE(from, std::string::npos);
  for (std::size_t cut = from; cut < envelope.size() - 60; ++cut) {
    BadEnvelope bad = read_overlong_envelope(std::string_view(envelope).substr(0, cut));
    ASSERT_EQ(bad.document, kDoc) << envelope.substr(0, cut);
    json reply = json::parse(bad.reply);
    EXPECT_EQ(reply["id"], 7) << envelope.substr(0, cut);
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["error"], "Malformed bridge message: message too large");
  }
  // A whole envelope followed by padding is answered the same way.
  BadEnvelope padded = read_overlong_envelope(envelope_text(R"({"id":8,"cmd":"x"})") + std::string(1000, ' '));
  EXPECT_EQ(padded.document, kDoc);
  EXPECT_EQ(json::parse(padded.reply)["id"], 8);
  // Without a whole document identity, nobody is to be answered.
  for (const std::string& start : {
           std::string(R"({"url":"x","top":true,"request":"{\"id\":1,\"cmd\":\"x)"),
           std::string(R"({"url":"x","top":true,"doc":"01234)"),
           std::string(R"({"url":"x","top":true,"doc":"Doc-1","request":"{\"id\":1,)"),
           std::string("not json at all"),
           std::string(),
       }) {
    EXPECT_FALSE(read_overlong_envelope(start).document) << start;
  }
}

// The two asset origins the backends have: a custom scheme (Linux) and http
// under the identifier's host (Windows).
const AssetOrigin kCustom = *asset_origin(AssetServing::custom_scheme, "ai.vanto.desktop");
const AssetOrigin kHttp = *asset_origin(AssetServing::http_host, "ai.vanto.desktop");

TEST(SenderOrigin, LocalOnlyForTheTopDocumentOfAShellPageThatIsStillCommitted) {
  struct Case {
    const char* what;
    const AssetOrigin& assets;
    bool top;
    const char* sender;     // the sender's address as the platform reports it
    const char* committed;  // the web view's address at its last commit
    bool local;
  };
  const Case cases[] = {
      {"the loader page", kCustom, true, "app://localhost/index.html", "app://localhost/index.html", true},
      {"a local page after pushState", kCustom, true, "app://localhost/other?x#y", "app://localhost/index.html",
       true},
      {"the web application", kCustom, true, "http://localhost:3001/", "http://localhost:3001/", false},
      {"remote page that sent, then navigated to the shell's origin", kCustom, true, "http://localhost:3001/",
       "app://localhost/index.html", false},
      {"local page whose message arrives after a remote commit", kCustom, true, "app://localhost/index.html",
       "http://localhost:3001/", false},
      {"a frame of the shell's origin inside a local page", kCustom, false, "app://localhost/frame.html",
       "app://localhost/index.html", false},
      {"a remote frame inside a local page", kCustom, false, "http://127.0.0.1:3001/frame",
       "app://localhost/index.html", false},
      {"about:blank", kCustom, true, "about:blank", "app://localhost/index.html", false},
      {"not an address", kCustom, true, "", "", false},
      // Which addresses are the shell's is the origin rule's own table
      // (acl_admission_test); here only that both backends' origins apply.
      {"the loader page on Windows", kHttp, true, "http://desktop.vanto.ai.localhost/index.html",
       "http://desktop.vanto.ai.localhost/", true},
      {"the web application after a local commit", kHttp, true, "http://localhost:3001/",
       "http://desktop.vanto.ai.localhost/", false},
      {"a local page after a remote commit", kHttp, true, "http://desktop.vanto.ai.localhost/",
       "http://localhost:3001/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sender_origin(c.assets, c.sender, c.top, c.committed).local, c.local) << c.what;
  }
  EXPECT_EQ(sender_origin(kCustom, "http://localhost:3001/app?q", true, "http://localhost:3001/").url.href(),
            "http://localhost:3001/app?q");
}

}  // namespace
