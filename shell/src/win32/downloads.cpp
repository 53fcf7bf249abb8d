#include "win32/downloads.hpp"

#include <optional>
#include <utility>

#include "start/clock.hpp"
#include "web_app/downloads.hpp"
#include "win32/links.hpp"
#include "text/utf16.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {
namespace {

using StartingArgs = ICoreWebView2DownloadStartingEventArgs;

// A download that waits on its origin's question, and the downloads it is of.
struct Waiting {
  Downloads* owner;
  std::function<bool()> open;  // whether `owner` still is
  ComPtr<StartingArgs> args;
  ComPtr<ICoreWebView2Deferral> deferral;
};

// The run's answers about origins, the downloads that wait on them and where
// each question is shown.
struct Questions {
  DownloadConsent consent;
  std::map<std::string, std::vector<Waiting>> waiting;
  std::map<std::string, Waiting> shown;  // the downloads that show it (no args), and its notice
  std::map<std::string, Notices::Id> notice;
};

Questions& questions() {
  static auto* q = new Questions;
  return *q;
}

// The user answered the question about `origin`: its downloads go on under a
// name of their own, or are cancelled.
void answer(const std::string& origin, bool allow) {
  Questions& q = questions();
  q.consent.answer(origin, allow);
  if (auto shown = q.shown.find(origin); shown != q.shown.end()) {
    if (shown->second.open()) shown->second.owner->close_notice(q.notice[origin]);
    q.shown.erase(shown);
    q.notice.erase(origin);
  }
  std::vector<Waiting> waiting = std::move(q.waiting[origin]);
  q.waiting.erase(origin);
  for (Waiting& w : waiting) {
    if (allow && w.open()) {
      w.owner->begin(w.args.get());
    } else {
      w.args->put_Cancel(TRUE);
    }
    w.deferral->Complete();
  }
}

// The question about `origin` went, unanswered, with the web view of
// `gone` (a web view that closed, or whose Downloads go now): the downloads
// that waited in a closed web view are cancelled, and the core says whether
// to ask again now, in the web view of one that still waits; else the
// origin's next download asks, in its own.
void question_gone(const std::string& origin, const Downloads* gone) {
  Questions& q = questions();
  q.shown.erase(origin);
  q.notice.erase(origin);
  std::vector<Waiting> waiting = std::move(q.waiting[origin]);
  q.waiting.erase(origin);
  std::vector<Waiting> kept;
  for (Waiting& w : waiting) {
    if (w.owner != gone && w.open()) {
      kept.push_back(std::move(w));
      continue;
    }
    w.args->put_Cancel(TRUE);
    w.deferral->Complete();
  }
  if (q.consent.question_gone(origin, !kept.empty())) {
    q.notice[origin] = kept.front().owner->ask(origin);
    q.shown[origin] = Waiting{kept.front().owner, kept.front().open, {}, {}};
  }
  if (!kept.empty()) q.waiting[origin] = std::move(kept);
}

// Whether `name` in `folder` is taken: a file, or a name the runtime's
// partial file would have.
bool taken(const std::wstring& folder, const std::string& name) {
  const std::wstring path = folder + L"\\" + widen(name);
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
         GetFileAttributesW((path + L".crdownload").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A free name for `suggested` in `folder`, claimed as an empty file of ours
// (CREATE_NEW: nothing else takes it between the choice and the runtime's
// writing, which replaces only that file); its path, or nothing.
std::optional<std::wstring> claim_name(const std::wstring& folder, const std::string& suggested, std::string& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::optional<std::string> free =
        free_name(download_file_name(suggested), [&](const std::string& n) { return taken(folder, n); });
    if (!free) return std::nullopt;
    const std::wstring path = folder + L"\\" + widen(*free);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      name = *free;
      return path;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

// The folder and the file name of a full path.
std::pair<std::wstring, std::string> split_path(std::wstring_view path) {
  const auto slash = path.find_last_of(L"\\/");
  if (slash == std::wstring_view::npos) return {L".", narrow(path)};
  return {std::wstring(path.substr(0, slash)), narrow(path.substr(slash + 1))};
}

}  // namespace

void download_user_action(std::string_view page) { questions().consent.user_action(page, monotonic_now()); }

Downloads::Downloads(NoticeColumn* notices, std::function<bool()> open) : notices_(notices), open_(std::move(open)) {}

Downloads::~Downloads() {
  for (auto& [key, r] : running_) {
    for (const auto& remove : r->registrations) remove();
  }
  closed();
}

void Downloads::closed() {
  std::vector<std::string> asked_here;
  for (const auto& [origin, shown] : questions().shown) {
    if (shown.owner == this) asked_here.push_back(origin);
  }
  for (const std::string& origin : asked_here) question_gone(origin, this);
}

void Downloads::close_notice(Notices::Id id) {
  if (notices_) notices_->close_notice(id);
}

Notices::Id Downloads::ask(const std::string& origin) {
  if (!notices_) return 0;
  return notices_->show(NoticeKind::download_question, download_question_text(origin),
                        {{std::string(kAllowDownloadsButton), [origin] { answer(origin, true); }},
                         {std::string(kBlockDownloadsButton), [origin] { answer(origin, false); }}});
}

// The runtime's own dialog stays only where the client has no notices to
// show the download in.
void Downloads::starting(StartingArgs* args, std::string_view page) {
  if (notices_ == nullptr) return;
  args->put_Handled(TRUE);
  ComPtr<ICoreWebView2DownloadOperation> operation;
  CoString uri;
  if (FAILED(args->get_DownloadOperation(operation.put())) || !operation || FAILED(operation->get_Uri(uri.put()))) {
    args->put_Cancel(TRUE);
    return;
  }
  // Whether a page holds documents of other origins is not known here: a
  // data: download's origin is then none, and it is refused.
  const std::optional<std::string> origin = download_origin(narrow(uri.view()), page, false);
  Questions& q = questions();
  // A question whose web view closed without its Downloads going (the
  // engine was made again, say) went all the same.
  if (auto shown = origin ? q.shown.find(*origin) : q.shown.end(); shown != q.shown.end() && !shown->second.open()) {
    question_gone(*origin, shown->second.owner);
  }
  switch (q.consent.start(origin, monotonic_now())) {
    case DownloadStart::go:
      return begin(args);
    case DownloadStart::refuse:
      args->put_Cancel(TRUE);
      if (!origin) notices_->show(NoticeKind::download_failed, kDownloadOfNoOriginRefused);
      return;
    case DownloadStart::ask:
    case DownloadStart::wait: {
      if (auto shown = q.shown.find(*origin); shown == q.shown.end()) {
        q.notice[*origin] = ask(*origin);
        q.shown[*origin] = Waiting{this, open_, {}, {}};
      }
      ComPtr<ICoreWebView2Deferral> deferral;
      if (FAILED(args->GetDeferral(deferral.put())) || !deferral) {
        args->put_Cancel(TRUE);
        return;
      }
      q.waiting[*origin].push_back(Waiting{this, open_, ComPtr<StartingArgs>::retain(args), std::move(deferral)});
      return;
    }
  }
}

void Downloads::begin(StartingArgs* args) {
  auto r = std::make_unique<Running>();
  CoString chosen;
  if (FAILED(args->get_DownloadOperation(r->operation.put())) || !r->operation ||
      FAILED(args->get_ResultFilePath(chosen.put()))) {
    args->put_Cancel(TRUE);
    return;
  }
  auto [folder, suggested] = split_path(chosen.view());
  std::optional<std::wstring> path = claim_name(folder, suggested, r->name);
  if (!path || FAILED(args->put_ResultFilePath(path->c_str()))) {
    if (path) DeleteFileW(path->c_str());
    args->put_Cancel(TRUE);
    if (notices_) notices_->show(NoticeKind::download_failed, download_failed_text(download_file_name(suggested)));
    return;
  }
  r->path = std::move(*path);
  r->folder = narrow(folder);
  INT64 total = -1;
  if (SUCCEEDED(r->operation->get_TotalBytesToReceive(&total)) && total > 0) r->stated = static_cast<std::uint64_t>(total);
  const std::uint64_t key = next_++;
  running_[key] = std::move(r);
  follow(key);
}

// The download's notice, with Cancel, and its two events.
void Downloads::follow(std::uint64_t key) {
  Running& r = *running_[key];
  ComPtr<ICoreWebView2DownloadOperation> operation = r.operation;
  r.notice = notices_->show(NoticeKind::download_progress, download_progress_text(r.name, 0, r.stated),
                            {{std::string(kCancelDownloadButton), [this, key, operation] {
                                if (auto it = running_.find(key); it != running_.end()) it->second->cancelled = true;
                                operation->Cancel();
                              }}});
  const auto guarded = [open = open_, this, key](void (Downloads::*on)(std::uint64_t)) {
    return [open, this, key, on](ICoreWebView2DownloadOperation*, IUnknown*) {
      if (open() && running_.contains(key)) (this->*on)(key);
      return S_OK;
    };
  };
  HRESULT hr = S_OK;
  auto bytes = Handler<ICoreWebView2BytesReceivedChangedEventHandler, ICoreWebView2DownloadOperation*,
                       IUnknown*>::make(guarded(&Downloads::on_bytes));
  if (auto remove = register_handler(operation, &ICoreWebView2DownloadOperation::add_BytesReceivedChanged,
                                     &ICoreWebView2DownloadOperation::remove_BytesReceivedChanged, bytes.get(), hr)) {
    r.registrations.push_back(std::move(remove));
  }
  auto state = Handler<ICoreWebView2StateChangedEventHandler, ICoreWebView2DownloadOperation*, IUnknown*>::make(
      guarded(&Downloads::on_state));
  if (auto remove = register_handler(operation, &ICoreWebView2DownloadOperation::add_StateChanged,
                                     &ICoreWebView2DownloadOperation::remove_StateChanged, state.get(), hr)) {
    r.registrations.push_back(std::move(remove));
  }
}

void Downloads::on_bytes(std::uint64_t key) {
  Running& r = *running_[key];
  INT64 received = 0;
  if (FAILED(r.operation->get_BytesReceived(&received)) || received < 0) return;
  notices_->update(r.notice, download_progress_text(r.name, static_cast<std::uint64_t>(received), r.stated));
}

void Downloads::on_state(std::uint64_t key) {
  Running& r = *running_[key];
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  if (FAILED(r.operation->get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return;
  if (state == COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED) {
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    r.operation->get_InterruptReason(&reason);
    return end(key, true, r.cancelled || reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
  }
  INT64 received = 0;
  const bool known = SUCCEEDED(r.operation->get_BytesReceived(&received)) && received >= 0;
  // Cut off, though the runtime saw no error: the stated length is not reached.
  end(key, !known || !download_whole(static_cast<std::uint64_t>(received), r.stated, ""), false);
}

// A download's end: its notice says how it ended; what failed leaves no file.
void Downloads::end(std::uint64_t key, bool failed, bool cancelled) {
  std::unique_ptr<Running> r = std::move(running_[key]);
  running_.erase(key);
  for (const auto& remove : r->registrations) remove();
  if (failed) {
    DeleteFileW(r->path.c_str());
    notices_->show(NoticeKind::download_failed,
                   cancelled ? download_cancelled_text(r->name) : download_failed_text(r->name), {}, r->notice);
    return;
  }
  notices_->show(NoticeKind::download_done, download_done_text(r->name, r->folder),
                 {{std::string(kShowFolderButton), [folder = r->folder] { launch_outside(folder); }}}, r->notice);
}

Result<void> WebView::take_over_downloads() {
  ComPtr<ICoreWebView2_4> fourth;
  if (FAILED(webview_->QueryInterface(__uuidof(ICoreWebView2_4), reinterpret_cast<void**>(fourth.put()))) || !fourth) {
    return {};  // a runtime before DownloadStarting: its own download handling stays
  }
  downloads_ = std::make_unique<Downloads>(notice_.get(), [lifeline = lifeline_] { return lifeline.open(); });
  auto handler = Handler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                         ICoreWebView2DownloadStartingEventArgs*>::make(
      [lifeline = lifeline_, this](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
        if (!lifeline.open()) return S_OK;
        CoString page;
        if (FAILED(webview_->get_Source(page.put()))) {
          args->put_Cancel(TRUE);
          return S_OK;
        }
        downloads_of_starting()->starting(args, narrow(page.view()));
        return S_OK;
      });
  HRESULT hr = S_OK;
  if (auto remove = register_handler(fourth, &ICoreWebView2_4::add_DownloadStarting,
                                     &ICoreWebView2_4::remove_DownloadStarting, handler.get(), hr)) {
    registrations_.push_back(std::move(remove));
  }
  return setup_step(hr, "downloads could not be followed");
}

}  // namespace shell::win32
