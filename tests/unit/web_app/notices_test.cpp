// The column of notices: stacked, collapsed and limited, so that no page
// piles them up; a running download kept in view; only what needs no answer
// going by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "web_app/notices.hpp"

namespace shell {
namespace {

using Texts = std::vector<std::string>;

// The texts of the notices shown, in their order.
Texts texts(const Notices& notices) {
  Texts out;
  for (const Notices::Shown& s : notices.shown()) out.push_back(s.text);
  return out;
}

TEST(Notices, StackedCollapsedAndLimited) {
  using std::chrono::milliseconds;
  using K = NoticeKind;

  // A burst of one kind is one notice with a count, saying the latest.
  Notices burst;
  for (int i = 1; i <= 12; ++i) burst.show(K::download_done, "Downloaded f" + std::to_string(i), milliseconds(i));
  EXPECT_EQ(texts(burst), Texts{"Downloaded f12 (12)"});

  // Different kinds stack, newest at the bottom; a running download's or a
  // question's notices never collapse.
  Notices kinds;
  kinds.show(K::opens_dropped, "dropped", milliseconds(0));
  Notices::Id first = kinds.show(K::download_progress, "a: 1 byte", milliseconds(1));
  kinds.show(K::download_progress, "b: 1 byte", milliseconds(2));
  kinds.show(K::opens_dropped, "dropped", milliseconds(3));
  EXPECT_EQ(texts(kinds), (Texts{"dropped (2)", "a: 1 byte", "b: 1 byte"}));
  // A finished download takes its progress notice's place ...
  kinds.update(first, "a: 2 bytes", milliseconds(4));
  const Notices::Id done = kinds.show(K::download_done, "Downloaded a", milliseconds(5), first);
  EXPECT_EQ(texts(kinds), (Texts{"dropped (2)", "Downloaded a", "b: 1 byte"}));
  EXPECT_FALSE(kinds.open(first));
  // ... or joins the finished one already shown, and its own goes.
  Notices::Id second = kinds.shown()[2].id;
  EXPECT_EQ(kinds.show(K::download_done, "Downloaded b", milliseconds(6), second), done);
  EXPECT_EQ(texts(kinds), (Texts{"dropped (2)", "Downloaded b (2)"}));

  // Closing one leaves the others in their order.
  Notices closing;
  closing.show(K::download_question, "http://a wants to download files", milliseconds(0));
  Notices::Id b = closing.show(K::download_question, "http://b wants to download files", milliseconds(0));
  closing.show(K::download_question, "http://c wants to download files", milliseconds(0));
  closing.close(b);
  EXPECT_EQ(texts(closing), (Texts{"http://a wants to download files", "http://c wants to download files"}));

  // At most kMostNoticesShown, the newest; the older wait their turn.
  Notices many;
  std::vector<Notices::Id> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(many.show(K::download_progress, "d" + std::to_string(i), milliseconds(i)));
  EXPECT_EQ(texts(many), (Texts{"d2", "d3", "d4", "d5"}));
  many.close(ids[5]);
  EXPECT_EQ(texts(many), (Texts{"d1", "d2", "d3", "d4"}));
}

TEST(Notices, ARunningDownloadStaysInView) {
  using std::chrono::milliseconds;
  using K = NoticeKind;
  // Four questions and a burst of failures after a running download: the
  // download keeps its place, the newest of the others fill the rest.
  Notices notices;
  const Notices::Id running = notices.show(K::download_progress, "running", milliseconds(0));
  std::vector<Notices::Id> questions;
  for (const char* origin : {"a", "b", "c", "d"}) {
    questions.push_back(notices.show(K::download_question, origin, milliseconds(1)));
  }
  notices.show(K::download_failed, "failed", milliseconds(2));
  notices.show(K::download_failed, "failed", milliseconds(3));
  EXPECT_EQ(texts(notices), (Texts{"running", "c", "d", "failed (2)"}));
  // Its progress changes in place.
  notices.update(running, "running on", milliseconds(4));
  EXPECT_EQ(texts(notices), (Texts{"running on", "c", "d", "failed (2)"}));
  // Answered questions make room for the ones that waited.
  notices.close(questions[3]);
  EXPECT_EQ(texts(notices), (Texts{"running on", "b", "c", "failed (2)"}));
  // Its end takes its place, among the others again.
  notices.show(K::download_done, "done", milliseconds(5), running);
  EXPECT_EQ(texts(notices), (Texts{"a", "b", "c", "failed (2)"}));

  // Two running downloads and a storm of questions: both stay.
  Notices storm;
  storm.show(K::download_progress, "one", milliseconds(0));
  for (int i = 0; i < 300; ++i) storm.show(K::download_question, "q" + std::to_string(i), milliseconds(i));
  storm.show(K::download_progress, "two", milliseconds(300));
  EXPECT_EQ(texts(storm), (Texts{"one", "q298", "q299", "two"}));
  // More running downloads than room: the newest of them, and a row kept
  // for a question, which no newer notice takes.
  struct Case {
    const char* name;
    int running;               // downloads d0, d1, ... shown first
    std::vector<K> then;       // then notices of these kinds, named by kind and place
    Texts expected;
  } cases[] = {
      {"five running, no question: the newest four", 5, {K::download_failed}, {"d1", "d2", "d3", "d4"}},
      {"five running and a question: the newest three and it", 5, {K::download_question}, {"d2", "d3", "d4", "q0"}},
      {"four running, a question, a newer failure: the question keeps its row",
       4,
       {K::download_question, K::download_failed},
       {"d1", "d2", "d3", "q0"}},
      {"four running, a failure, then a question", 4, {K::download_failed, K::download_question},
       {"d1", "d2", "d3", "q1"}},
      {"three running, two questions: the newer", 3, {K::download_question, K::download_question},
       {"d0", "d1", "d2", "q1"}},
      {"two running, a question, two failures: the newest fill the rest",
       2,
       {K::download_question, K::download_failed, K::opens_dropped},
       {"d0", "d1", "q0", "o2"}},
  };
  for (const Case& c : cases) {
    Notices column;
    int at = 0;
    for (int i = 0; i < c.running; ++i) column.show(K::download_progress, "d" + std::to_string(i), milliseconds(at++));
    for (std::size_t i = 0; i < c.then.size(); ++i) {
      const char* letter = c.then[i] == K::download_question ? "q" : c.then[i] == K::opens_dropped ? "o" : "f";
      column.show(c.then[i], letter + std::to_string(i), milliseconds(at++));
    }
    EXPECT_EQ(texts(column), c.expected) << c.name;
  }
}

TEST(Notices, OnlyWhatNeedsNoAnswerGoesByItself) {
  using std::chrono::milliseconds;
  using K = NoticeKind;
  Notices notices;
  notices.show(K::download_question, "question", milliseconds(0));
  notices.show(K::download_progress, "progress", milliseconds(0));
  EXPECT_EQ(notices.next_expiry(), std::nullopt);
  notices.show(K::download_failed, "failed", milliseconds(1000));
  notices.show(K::download_failed, "failed", milliseconds(5000));  // a burst: the lifetime starts again
  EXPECT_EQ(notices.next_expiry(), milliseconds(5000) + kNoticeLifetime);
  notices.expire(milliseconds(5000) + kNoticeLifetime - milliseconds(1));
  EXPECT_EQ(notices.shown().size(), 3u);
  notices.expire(milliseconds(5000) + kNoticeLifetime);
  ASSERT_EQ(notices.shown().size(), 2u);
  EXPECT_EQ(notices.shown()[0].text, "question");
  EXPECT_EQ(notices.shown()[1].text, "progress");
  // A new one of the kind after it went is a new notice, counted from one.
  notices.show(K::download_failed, "failed again", milliseconds(30000));
  EXPECT_EQ(notices.shown()[2].text, "failed again");
}

}  // namespace
}  // namespace shell
