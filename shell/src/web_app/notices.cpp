#include "web_app/notices.hpp"

#include <algorithm>

namespace shell {

bool notice_collapses(NoticeKind kind) {
  return kind == NoticeKind::download_done || kind == NoticeKind::download_failed ||
         kind == NoticeKind::opens_dropped;
}

bool notice_expires(NoticeKind kind) { return notice_collapses(kind); }

std::string counted(std::string_view text, unsigned count) {
  std::string out(text);
  if (count > 1) out += " (" + std::to_string(count) + ")";
  return out;
}

Notices::Notice* Notices::find(Id id) {
  auto it = std::find_if(open_.begin(), open_.end(), [&](const Notice& n) { return n.id == id; });
  return it == open_.end() ? nullptr : &*it;
}

Notices::Id Notices::show(NoticeKind kind, std::string text, std::chrono::milliseconds now, Id replaces) {
  if (notice_collapses(kind)) {
    auto same = std::find_if(open_.begin(), open_.end(), [&](const Notice& n) { return n.kind == kind; });
    if (same != open_.end()) {
      same->text = std::move(text);
      same->count += 1;
      same->changed = now;
      const Id id = same->id;
      if (replaces != id) close(replaces);
      return id;
    }
  }
  if (Notice* old = find(replaces)) {
    *old = Notice{next_++, kind, std::move(text), 1, now};
    return old->id;
  }
  open_.push_back(Notice{next_++, kind, std::move(text), 1, now});
  return open_.back().id;
}

void Notices::update(Id id, std::string text, std::chrono::milliseconds now) {
  if (Notice* notice = find(id)) {
    notice->text = std::move(text);
    notice->changed = now;
  }
}

void Notices::close(Id id) {
  open_.erase(std::remove_if(open_.begin(), open_.end(), [&](const Notice& n) { return n.id == id; }), open_.end());
}

void Notices::expire(std::chrono::milliseconds now) {
  open_.erase(std::remove_if(open_.begin(), open_.end(),
                             [&](const Notice& n) { return notice_expires(n.kind) && now - n.changed >= kNoticeLifetime; }),
              open_.end());
}

std::optional<std::chrono::milliseconds> Notices::next_expiry() const {
  std::optional<std::chrono::milliseconds> next;
  for (const Notice& n : open_) {
    if (!notice_expires(n.kind)) continue;
    const auto at = n.changed + kNoticeLifetime;
    if (!next || at < *next) next = at;
  }
  return next;
}

bool Notices::open(Id id) const {
  return std::any_of(open_.begin(), open_.end(), [&](const Notice& n) { return n.id == id; });
}

std::vector<Notices::Shown> Notices::shown() const {
  // Running downloads first, newest first, then the rest, newest first,
  // until the column is full; drawn in the order they came. While a
  // question is open one row is kept for it: running downloads take the
  // others, and the last row goes to nothing else until a question has one
  // (a download that waits on the question would otherwise wait unseen).
  std::vector<bool> picked(open_.size(), false);
  const bool question_open = std::any_of(open_.begin(), open_.end(), [](const Notice& n) {
    return n.kind == NoticeKind::download_question;
  });
  bool question_picked = false;
  std::size_t room = kMostNoticesShown;
  for (bool running : {true, false}) {
    for (std::size_t i = open_.size(); i-- > 0 && room > 0;) {
      if ((open_[i].kind == NoticeKind::download_progress) != running) continue;
      const bool question = open_[i].kind == NoticeKind::download_question;
      if (question_open && !question_picked && room == 1 && !question) continue;  // the question's row
      picked[i] = true;
      question_picked = question_picked || question;
      --room;
    }
  }
  std::vector<Shown> out;
  for (std::size_t i = 0; i < open_.size(); ++i) {
    if (picked[i]) out.push_back(Shown{open_[i].id, open_[i].kind, counted(open_[i].text, open_[i].count)});
  }
  return out;
}

}  // namespace shell
