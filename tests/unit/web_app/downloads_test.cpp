// Downloads, as tables: the names they are saved under and how a finished
// one is named on a file system that may not link or rename exclusively,
// whether one cut off is whole, what they say while they run, and what a
// page cannot do: download without asking, once the user has said no.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "web_app/downloads.hpp"

namespace shell {
namespace {

TEST(Downloads, NamesArePlainFileNames) {
  struct Case {
    std::string suggested;
    std::string name;
  } cases[] = {
      {"chat-export.json", "chat-export.json"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Windows\\system32\\evil.dll", "evil.dll"},
      {"dir/", "download"},
      {".hidden", "hidden"},
      {"...", "download"},
      {"", "download"},
      {"  spaced name.txt  ", "spaced name.txt"},
      {"trailing.", "trailing"},
      {"bell\a\tand\nnewline\x7f.txt", "bellandnewline.txt"},
      {"what?<is>:this|\"*.png", "what__is__this___.png"},
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"com1.log", "_com1.log"},
      {"console.log", "console.log"},
      {"Bild \xC3\xBC" "ber.png", "Bild \xC3\xBC" "ber.png"},
      {"bad\xFFutf8.txt", "bad\xEF\xBF\xBDutf8.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(download_file_name(c.suggested), c.name) << c.suggested;
}

TEST(Downloads, LongNamesKeepTheirExtensionAndWholeCharacters) {
  std::string long_stem(300, 'a');
  std::string name = download_file_name(long_stem + ".pdf");
  EXPECT_EQ(name.size(), kLongestDownloadName);
  EXPECT_EQ(name, std::string(kLongestDownloadName - 4, 'a') + ".pdf");

  // Two-byte characters: never cut in the middle of one.
  std::string umlauts;
  for (int i = 0; i < 150; ++i) umlauts += "\xC3\xBC";
  name = download_file_name(umlauts + ".txt");
  EXPECT_LE(name.size(), kLongestDownloadName);
  EXPECT_EQ(name.substr(name.size() - 4), ".txt");
  std::string stem = name.substr(0, name.size() - 4);
  EXPECT_EQ(stem.size() % 2, 0u);
  EXPECT_EQ(stem.size(), kLongestDownloadName - 4);

  // A very long "extension" is part of the name.
  name = download_file_name("x." + std::string(300, 'e'));
  EXPECT_EQ(name, "x." + std::string(kLongestDownloadName - 2, 'e'));
}

TEST(Downloads, AFinishedDownloadIsNamedByWhatTheFileSystemCanDoAndNeverDeleted) {
  using M = NamingMethod;
  using S = NamingStep;
  struct Case {
    M method;
    int error;
    S step;
  };
  const Case cases[] = {
      {M::link, 0, S::named},
      {M::link, EEXIST, S::next_name},
      {M::link, EPERM, S::next_method},  // FAT and some network mounts: no hard links
      {M::link, EOPNOTSUPP, S::next_method},
      {M::link, ENOSYS, S::next_method},
      {M::link, EMLINK, S::next_method},
      {M::link, EACCES, S::keep_partial},
      {M::link, ENOSPC, S::keep_partial},
      {M::link, EINVAL, S::keep_partial},
      {M::rename_no_replace, 0, S::named},
      {M::rename_no_replace, EEXIST, S::next_name},
      {M::rename_no_replace, EINVAL, S::next_method},  // the file system does not know the flag
      {M::rename_no_replace, ENOSYS, S::next_method},
      {M::rename_no_replace, EPERM, S::keep_partial},
      {M::rename_no_replace, EACCES, S::keep_partial},
      {M::claim_then_rename, 0, S::named},
      {M::claim_then_rename, EEXIST, S::next_name},
      {M::claim_then_rename, EPERM, S::keep_partial},  // nothing is left to try
      {M::claim_then_rename, EINVAL, S::keep_partial},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(naming_step(c.method, c.error), c.step) << static_cast<int>(c.method) << " " << c.error;
  }
}

TEST(Downloads, NeverOverwrite) {
  EXPECT_EQ(numbered_name("report.pdf", 0), "report.pdf");
  EXPECT_EQ(numbered_name("report.pdf", 1), "report (1).pdf");
  EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(numbered_name("README", 3), "README (3)");

  std::set<std::string> present;
  auto taken = [&](const std::string& n) { return present.count(n) != 0; };
  EXPECT_EQ(free_name("a.txt", taken), "a.txt");
  present = {"a.txt", "a (1).txt", "a (3).txt"};
  EXPECT_EQ(free_name("a.txt", taken), "a (2).txt");
  EXPECT_FALSE(free_name("a.txt", [](const std::string&) { return true; }));
}

TEST(Downloads, ACutOffDownloadWithAStatedLengthIsNotWhole) {
  struct Case {
    std::uint64_t received;
    std::uint64_t stated;
    const char* coding;
    bool whole;
  } cases[] = {
      {1000000, 1000000, "", true},
      {1000, 1000000, "", false},
      {0, 1000000, "", false},
      {1000, 1000000, "identity", false},
      {1000, 1000000, "Identity", false},
      {1000001, 1000000, "", false},  // more than was said is not what was said either
      {1000, 0, "", true},            // no stated length (chunked): the engine's report stands
      {0, 0, "", true},
      // A coded body's stated length is the coded one: not comparable.
      {1000, 1000000, "gzip", true},
      {3000000, 1000000, "br", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_whole(c.received, c.stated, c.coding), c.whole)
        << c.received << " of " << c.stated << " " << c.coding;
  }
}

// DownloadConsent's steps, each at a time in milliseconds: a download of an
// origin (nullptr: one that cannot be named), a key or button pressed in the
// web view showing a page of an origin, or the user's answer about an origin.
struct ConsentStep {
  // gone: the question's web view closed with no download of the origin
  // left waiting, gone_waiting: with one waiting in another view.
  enum { download, action, allow, block, gone, gone_waiting } what;
  const char* origin;
  int at;
  DownloadStart expected;  // for a download; for gone: ask (asked again now) or wait
};
struct ConsentCase {
  const char* name;
  std::vector<ConsentStep> steps;
};

// The cases of DownloadConsent.AskedOncePerOriginAndTheAnswerHolds.
std::vector<ConsentCase> consent_cases() {
  using D = DownloadStart;
  using Step = ConsentStep;
  return {
      {"a user action lets one download of its page go",
       {{Step::action, "http://a", 0, {}},
        {Step::download, "http://a", 10, D::go},
        {Step::download, "http://a", 20, D::ask}}},
      {"no user action: asked once, the rest wait",
       {{Step::download, "http://a", 0, D::ask},
        {Step::download, "http://a", 0, D::wait},
        {Step::download, "http://a", 0, D::wait}}},
      {"allowed: the rest go",
       {{Step::download, "http://a", 0, D::ask}, {Step::allow, "http://a", 0, {}}, {Step::download, "http://a", 0, D::go}}},
      {"blocked: the rest are refused, whatever keys and clicks follow",
       {{Step::download, "http://a", 0, D::ask},
        {Step::block, "http://a", 0, {}},
        {Step::download, "http://a", 1, D::refuse},
        {Step::action, "http://a", 2, {}},
        {Step::download, "http://a", 3, D::refuse},
        {Step::action, "http://a", 4, {}},
        {Step::action, "http://a", 5, {}},
        {Step::action, "http://a", 6, {}},
        {Step::download, "http://a", 7, D::refuse},
        {Step::download, "http://a", 8, D::refuse}}},
      {"a refused download uses no user action up",
       {{Step::download, "http://a", 0, D::ask},
        {Step::block, "http://a", 0, {}},
        {Step::action, "http://b", 1, {}},
        {Step::download, "http://a", 2, D::refuse},
        {Step::download, "http://b", 3, D::go}}},
      {"a user action is its page's, not another origin's",
       {{Step::action, "http://a", 0, {}},
        {Step::download, "http://b", 1, D::ask},
        {Step::download, "http://c", 2, D::ask},
        {Step::download, "http://a", 3, D::go}}},
      {"actions delivered to another page are not this one's",
       {{Step::action, "http://a", 0, {}},
        {Step::action, "http://b", 1, {}},
        {Step::download, "http://a", 2, D::ask},
        {Step::download, "http://b", 3, D::go}}},
      {"a user action expires",
       {{Step::action, "http://a", 0, {}}, {Step::download, "http://a", 10001, D::ask}}},
      {"a user action lets one through while the question waits, then the rest wait",
       {{Step::download, "http://a", 0, D::ask},
        {Step::action, "http://a", 1, {}},
        {Step::download, "http://a", 2, D::go},
        {Step::download, "http://a", 3, D::wait}}},
      {"a question gone unanswered is asked again by the next download",
       {{Step::download, "http://a", 0, D::ask},
        {Step::download, "http://a", 1, D::wait},
        {Step::gone, "http://a", 2, D::wait},
        {Step::download, "http://a", 3, D::ask},
        {Step::download, "http://a", 4, D::wait}}},
      {"a question gone while a download waits elsewhere is asked again at once",
       {{Step::download, "http://a", 0, D::ask},
        {Step::gone_waiting, "http://a", 1, D::ask},
        {Step::download, "http://a", 2, D::wait}}},
      {"after a gone question a user action still lets one go",
       {{Step::download, "http://a", 0, D::ask},
        {Step::gone, "http://a", 1, D::wait},
        {Step::action, "http://a", 2, {}},
        {Step::download, "http://a", 3, D::go},
        {Step::download, "http://a", 4, D::ask}}},
      {"an answered question that goes changes nothing",
       {{Step::download, "http://a", 0, D::ask},
        {Step::block, "http://a", 1, {}},
        {Step::gone_waiting, "http://a", 2, D::wait},
        {Step::gone, "http://a", 3, D::wait},
        {Step::download, "http://a", 4, D::refuse},
        {Step::download, "http://b", 5, D::ask},
        {Step::allow, "http://b", 6, {}},
        {Step::gone, "http://b", 7, D::wait},
        {Step::download, "http://b", 8, D::go}}},
      {"a question never asked does not go",
       {{Step::gone_waiting, "http://a", 0, D::wait}, {Step::download, "http://a", 1, D::ask}}},
      {"a user action does not answer for the origin",
       {{Step::action, "http://a", 0, {}}, {Step::download, "http://a", 1, D::go}, {Step::download, "http://a", 2, D::ask}}},
      {"each origin has its own question",
       {{Step::download, "http://a", 0, D::ask},
        {Step::download, "http://b", 0, D::ask},
        {Step::block, "http://a", 0, {}},
        {Step::download, "http://b", 0, D::wait},
        {Step::download, "http://a", 0, D::refuse}}},
      {"a download that cannot be named is refused, user action or not",
       {{Step::action, "http://a", 0, {}}, {Step::download, nullptr, 1, D::refuse}, {Step::download, "http://a", 2, D::go}}},
  };
}

TEST(DownloadConsent, AskedOncePerOriginAndTheAnswerHolds) {
  using D = DownloadStart;
  using std::chrono::milliseconds;
  using Step = ConsentStep;
  for (const ConsentCase& c : consent_cases()) {
    DownloadConsent consent;
    for (const Step& s : c.steps) {
      const milliseconds at(s.at);
      switch (s.what) {
        case Step::download: {
          const std::optional<std::string> origin = s.origin ? std::optional<std::string>(s.origin) : std::nullopt;
          EXPECT_EQ(consent.start(origin, at), s.expected) << c.name << ": " << (s.origin ? s.origin : "none");
          break;
        }
        case Step::action:
          consent.user_action(s.origin, at);
          break;
        case Step::allow:
        case Step::block:
          consent.answer(s.origin, s.what == Step::allow);
          break;
        case Step::gone:
        case Step::gone_waiting:
          EXPECT_EQ(consent.question_gone(s.origin, s.what == Step::gone_waiting), s.expected == D::ask)
              << c.name << ": gone at " << s.at;
          break;
      }
    }
  }
  // Fifty downloads with no user action: one question.
  DownloadConsent consent;
  int asked = 0;
  for (int i = 0; i < 50; ++i) asked += consent.start("http://127.0.0.1:3002", milliseconds(i)) == D::ask;
  EXPECT_EQ(asked, 1);
  // A storm: three hundred origins ask, every one is blocked, and clicks
  // on the page between the answers let none of them through.
  DownloadConsent storm;
  auto origin = [](int i) { return "http://127.0.0." + std::to_string(2 + i / 100) + ":" + std::to_string(4000 + i); };
  for (int i = 0; i < 300; ++i) EXPECT_EQ(storm.start(origin(i), milliseconds(0)), D::ask);
  for (int i = 0; i < 300; ++i) {
    storm.answer(origin(i), false);
    storm.user_action("http://localhost:3001", milliseconds(i));
    for (int j = 0; j <= i; ++j) EXPECT_EQ(storm.start(origin(j), milliseconds(i)), D::refuse) << origin(j);
  }
}

TEST(DownloadConsent, TheOriginNamed) {
  struct Case {
    const char* request;
    const char* page;
    bool page_is_one_origin;
    std::optional<std::string> origin;  // nothing: refused without a question
  } cases[] = {
      {"http://127.0.0.1:3002/files/a.bin?x=1", "http://localhost:3001/", false, "http://127.0.0.1:3002"},
      {"HTTPS://Example.COM:443/a", "http://localhost:3001/", false, "https://example.com"},
      {"http://user:pass@example.com:8080/a", "", false, "http://example.com:8080"},
      // A blob is its maker's, the web application's or a frame's.
      {"blob:http://localhost:3001/0b5f-11", "http://localhost:3001/", false, "http://localhost:3001"},
      {"blob:http://127.0.0.2:3002/0b5f-11", "http://localhost:3001/", false, "http://127.0.0.2:3002"},
      // A sandboxed frame's or a data: document's blob: an opaque maker.
      {"blob:null/0b5f-11", "http://localhost:3001/", true, std::nullopt},
      // data: is the page's only where nothing else could have made it.
      {"data:text/plain,hi", "http://localhost:3001/chat", true, "http://localhost:3001"},
      {"DATA:text/plain,hi", "http://localhost:3001/chat", true, "http://localhost:3001"},
      {"data:text/plain,hi", "http://localhost:3001/chat", false, std::nullopt},
      {"data:text/plain,hi", "about:blank", true, std::nullopt},
      {"data:text/plain,hi", "data:text/html,<a>", true, std::nullopt},
      {"data:text/plain,hi", "", true, std::nullopt},
      {"app://localhost/index.html", "app://localhost/", true, std::nullopt},
      {"", "http://localhost:3001/", true, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_origin(c.request, c.page, c.page_is_one_origin), c.origin) << c.request << " on " << c.page;
  }
  EXPECT_TRUE(download_origin_needs_page("data:,x"));
  EXPECT_FALSE(download_origin_needs_page("blob:http://localhost:3001/0b5f-11"));
  EXPECT_FALSE(download_origin_needs_page("http://localhost:3001/data:"));
  EXPECT_EQ(download_question_text("http://127.0.0.1:3002"), "http://127.0.0.1:3002 wants to download files");
}

TEST(DownloadProgress, SaysWhatHasArrivedOfWhat) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } sizes[] = {
      {0, "0 bytes"},          {1, "1 byte"},          {999, "999 bytes"},          {1000, "1.0 kB"},
      {1234, "1.2 kB"},        {999949, "999.9 kB"},   {999950, "1.0 MB"},          {126000000, "126.0 MB"},
      {4000000000, "4.0 GB"},  {UINT64_MAX, "18.4 EB"},
  };
  for (const Case& c : sizes) EXPECT_EQ(byte_count(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(download_progress_text("a.bin", 1200000, 3400000), "Downloading a.bin: 1.2 MB of 3.4 MB");
  EXPECT_EQ(download_progress_text("endless", 512, 0), "Downloading endless: 512 bytes");
}

}  // namespace
}  // namespace shell
