// International domain names: their ASCII form, its length limits, and
// Punycode against RFC 3492's samples.
#include <gtest/gtest.h>

#include <string>

#include "shell/url.hpp"

namespace {

std::string ascii_or_refused(const std::string& domain) {
  shell::Result<std::string> ascii = shell::domain_to_ascii(domain);
  return ascii.ok() ? *ascii : "(refused: " + ascii.error().message + ")";
}

struct IdnCase {
  const char* domain;
  const char* ascii;  // nullptr: refused
};

TEST(DomainToAscii, InternationalNamesTakeTheirAsciiForm) {
  const IdnCase cases[] = {
      {"bücher.example", "xn--bcher-kva.example"},
      {"münchen.de", "xn--mnchen-3ya.de"},
      {"例え.テスト", "xn--r8jz45g.xn--zckzah"},
      {"例え。テスト", "xn--r8jz45g.xn--zckzah"},  // the ideographic full stop separates labels
      {"BÜCHER.Example", "xn--bcher-kva.example"},  // lower case first, ASCII and Latin alike
      {"ПРИМЕР.рф", "xn--e1afmkfd.xn--p1ai"},
      {"ΕΛΛΑΔΑ.gr", "xn--mxaaic4aa.gr"},
      {"bücher.example.", "xn--bcher-kva.example."},  // the root stays
      {"XN--BCHER-KVA.example", "xn--bcher-kva.example"},
      {"xn--r8jz45g.xn--zckzah", "xn--r8jz45g.xn--zckzah"},
      {"Example.COM", "example.com"},   // plain ASCII: lower case only
      {"a..b", "a..b"},                 // as the URL standard has it for ASCII
      {"bücher..example", nullptr},     // empty label
      {".bücher", nullptr},
      {"bücher.example..", nullptr},
      {"b\xC3\x28" "cher.example", nullptr},  // invalid UTF-8
      {"b\xC0\xBC" "cher.example", nullptr},  // overlong form
      {"b\xED\xA0\x80.example", nullptr},  // a surrogate
      {"b\xC2\x85.example", nullptr},      // a C1 control
      {"xn--.example", nullptr},            // nothing encoded
      {"xn--bcher-kv.example", nullptr},    // does not decode
      {"xn--bcher-kva9.example", nullptr},
      {"xn--abc-.example", nullptr},        // decodes to plain ASCII
      {"xn--bcher-kva.ü", "xn--bcher-kva.xn--tda"},
      {"b\u00ADücher.example", "xn--bcher-kva.example"},  // the soft hyphen is dropped
      {"\u00AD.example", nullptr},                        // leaving an empty label
      {"\uFF27\uFF4F.example", nullptr},  // fullwidth "Go": the mapping tables would make it "go"
      {"xn--pokxncvks.example", nullptr},  // enclosed and squared forms, which the mapping changes
      {"\uFDD0x.example", nullptr},       // a noncharacter
  };
  for (const IdnCase& c : cases) {
    shell::Result<std::string> got = shell::domain_to_ascii(c.domain);
    if (c.ascii == nullptr) {
      EXPECT_FALSE(got.ok()) << c.domain << " -> " << *got;
    } else {
      ASSERT_TRUE(got.ok()) << c.domain << ": " << got.error().message;
      EXPECT_EQ(*got, c.ascii) << c.domain;
    }
  }
}

TEST(DomainToAscii, LengthLimits) {
  const std::string label63(63, 'a');
  const std::string label64(64, 'a');
  EXPECT_EQ(*shell::domain_to_ascii("ü." + label63), "xn--tda." + label63);
  EXPECT_FALSE(shell::domain_to_ascii("ü." + label64).ok());
  // "ü" and 55 letters encode to 63 bytes with "xn--", the longest label.
  const std::string fits = "xn--" + *shell::punycode_encode(U"ü" + std::u32string(55, U'a'));
  ASSERT_EQ(fits.size(), 63u);
  EXPECT_EQ(*shell::domain_to_ascii("ü" + std::string(55, 'a')), fits);
  EXPECT_FALSE(shell::domain_to_ascii("ü" + std::string(56, 'a')).ok());
  // 253 bytes in all, not counting the root's dot: a first label of 61
  // bytes ("ü" and 53 letters) and three of 63.
  const std::string tail = "." + label63 + "." + label63 + "." + label63;
  EXPECT_EQ(ascii_or_refused("ü" + std::string(53, 'a') + tail).size(), 253u);
  EXPECT_TRUE(shell::domain_to_ascii("ü" + std::string(53, 'a') + tail + ".").ok());
  EXPECT_FALSE(shell::domain_to_ascii("ü" + std::string(54, 'a') + tail).ok());
}

// RFC 3492 section 7.1, lower case (the samples' capitals are ASCII or are
// lower-cased before encoding, which changes only the basic letters).
TEST(Punycode, Rfc3492Samples) {
  struct Sample {
    const char* unicode;
    const char* encoded;
  };
  const Sample samples[] = {
      {"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
       "egbpdaj6bu4bxfgehfvwxn"},  // (A) Arabic
      {"他们为什么不说中文", "ihqwcrb4cv8a8dqg056pqjye"},                 // (B) Chinese, simplified
      {"他們爲什麽不說中文", "ihqwctvzc91f659drss3x8bo0yb"},              // (C) Chinese, traditional
      {"pročprostěnemluvíčesky", "proprostnemluvesky-uyb24dma41a"},    // (D) Czech
      {"なぜみんな日本語を話してくれないのか", "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},  // (G) Japanese
      {"почемужеонинеговорятпорусски", "b1abfaaepdrnnbgefbadotcwatmq2g4l"},          // (I) Russian
      {"porquénopuedensimplementehablarenespañol", "porqunopuedensimplementehablarenespaol-fmd56a"},  // (J)
      {"tạisaohọkhôngthểchỉnóitiếngviệt", "tisaohkhngthchnitingvit-kjcr8268qyxafd2f1b9g"},       // (K)
      {"3年b組金八先生", "3b-ww4c5e180e575a65lsy2b"},                                   // (L)
      {"安室奈美恵-with-super-monkeys", "-with-super-monkeys-pc58ag80a8qai00g7n9n"},    // (M)
      {"hello-another-way-それぞれの場所", "hello-another-way--fc4qua05auwb3674vfr0b"},  // (N)
      {"ひとつ屋根の下2", "2-u9tlzr9756bt3uc0v"},                                       // (O)
      {"majiでkoiする5秒前", "majikoi5-783gue6qz075azm5e"},                             // (P)
      {"パフィーdeルンバ", "de-jg4avhby1noc0d"},                                        // (Q)
      {"そのスピードで", "d9juau41awczczp"},                                            // (R)
  };
  for (const Sample& s : samples) {
    EXPECT_EQ(ascii_or_refused(s.unicode), std::string("xn--") + s.encoded) << s.encoded;
    EXPECT_EQ(ascii_or_refused(std::string("xn--") + s.encoded),
              std::string("xn--") + s.encoded);
  }
  // The sample as the RFC prints it, with a capital its encoder kept.
  const auto russian = shell::punycode_decode("b1abfaaepdrnnbgefbaDotcwatmq2g4l");
  ASSERT_TRUE(russian.has_value());
  EXPECT_EQ(*shell::punycode_encode(*russian), "b1abfaaepdrnnbgefbadotcwatmq2g4l");
}

}  // namespace
