// The notices of a window: short messages in one column of the window (a
// download's progress, a finished download, a question about downloads,
// opens that were dropped); where the column sits is the backend's (over
// the bottom of the page on Linux, across the top on Windows). They never
// overprint each other: they stack, newest at the bottom, a few at most
// (running downloads first), and a burst of the same kind is one notice
// with a count. What is shown is decided here; a backend draws what
// shown() says.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class NoticeKind {
  download_progress,  // a running download: one notice each, until it ends
  download_question,  // an origin's downloads wait on the user's answer: one per origin, until answered
  download_done,      // a finished download
  download_failed,    // a failed or cancelled download
  opens_dropped,      // a page's burst of opens, beyond the first, was dropped
};

// Whether notices of `kind` gather into one while one is shown (a finished
// download, a dropped burst); the others stand each for something the user
// may still act on (a running download, a question).
bool notice_collapses(NoticeKind kind);
// Whether notices of `kind` go by themselves kNoticeLifetime after their
// last change; the others stay until what they stand for ends.
bool notice_expires(NoticeKind kind);

inline constexpr std::chrono::milliseconds kNoticeLifetime{15000};
inline constexpr std::size_t kMostNoticesShown = 4;

// "text", or "text (n)" for a notice that stands for n > 1.
std::string counted(std::string_view text, unsigned count);

class Notices {
 public:
  using Id = std::uint64_t;  // never 0

  struct Shown {
    Id id;
    NoticeKind kind;
    std::string text;  // with its count
  };

  // A notice of `kind` with `text` at `now`, in place of `replaces` (0: of
  // none; a finished download's notice takes its progress notice's place).
  // One of a collapsing kind already open takes it in instead: its count
  // grows, it says the latest text, and `replaces` closes. The notice that
  // shows it.
  Id show(NoticeKind kind, std::string text, std::chrono::milliseconds now, Id replaces = 0);
  // New text for an open notice (a download's progress); its count stays.
  void update(Id id, std::string text, std::chrono::milliseconds now);
  // The user closed it, or what it stood for ended.
  void close(Id id);
  // Closes what has expired by `now`.
  void expire(std::chrono::milliseconds now);
  // When the next notice expires, if one will.
  [[nodiscard]] std::optional<std::chrono::milliseconds> next_expiry() const;
  [[nodiscard]] bool open(Id id) const;

  // The notices to draw, top to bottom, in the order they came: at most
  // kMostNoticesShown, running downloads' first (no question or other
  // notice ever pushes a download's progress and its Cancel out of view),
  // but no more than kMostNoticesShown - 1 of them while a question is
  // open, which then always has a row; then the newest of the others. The
  // rest wait, open, for room.
  [[nodiscard]] std::vector<Shown> shown() const;

 private:
  struct Notice {
    Id id;
    NoticeKind kind;
    std::string text;
    unsigned count;
    std::chrono::milliseconds changed;
  };
  Notice* find(Id id);

  std::vector<Notice> open_;  // oldest first
  Id next_ = 1;
};

}  // namespace shell
