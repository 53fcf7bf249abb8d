// Downloads go to the user's Downloads folder under a plain name of their
// own that never replaces a file. The data arrives under "<name>.part" and
// takes its name only once complete (download_files.cpp), so a failed or
// cancelled download leaves nothing under the final name, and its partial
// file goes. A download that no user action of its page started waits on
// a question about its origin, asked once for the session, and one of an
// origin that cannot be named is refused (the core's DownloadConsent and
// download_origin; a data: download's origin depends on whether the page
// holds documents of other origins, which the shell's own script world
// finds out while the download waits). A running download's notice shows its progress and has
// a Cancel button; its end replaces that notice. A finished download is
// never deleted.
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "behaviours.hpp"
#include "download_files.hpp"
#include "gtk_scripts.hpp"
#include "start/clock.hpp"
#include "web_app/downloads.hpp"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEngineSuffix = ".wkdownload";
constexpr const char* kShellWorld = "shell-downloads";  // the script world the page checks run in
constexpr std::chrono::milliseconds kProgressEvery{250};  // how often a running download's notice is redrawn

struct Download {
  fs::path folder;
  std::string name;       // the file name it is to have
  std::string suggested;  // the engine's suggestion, kept while the download waits
  bool waiting = false;   // on its origin's question
  bool destination_due = false;  // the engine asked for the destination while it waited
  bool failed = false;
  bool cancelled = false;
  bool finished = false;
  Notices::Id notice = 0;  // its progress notice
  std::chrono::milliseconds drawn{0};  // when its progress was last drawn
  // The web view that shows its notices while it is there (a weak pointer):
  // the one it started in, or that one's opener when it started in a window
  // opened for it, which closes.
  WebKitWebView* view = nullptr;
  ~Download() {
    if (view != nullptr) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
  }
};

Download& of(WebKitDownload* download) {
  return *static_cast<Download*>(g_object_get_data(G_OBJECT(download), "shell-download"));
}

// Where a question is shown: its view (held weakly: question_view_gone()
// hears of its end) and its notice there.
struct Shown {
  WebKitWebView* view;
  Notices::Id notice;
};

// The session's answers about origins, the downloads that wait on them and
// where each question is shown.
struct Questions {
  DownloadConsent consent;
  std::map<std::string, std::vector<WebKitDownload*>> waiting;  // each holds a reference
  std::map<std::string, Shown> shown;
};

Questions& questions() {
  static auto* q = new Questions;
  return *q;
}

std::set<fs::path>& reserved() {
  static auto* names = new std::set<fs::path>;
  return *names;
}

fs::path downloads_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Without a configured folder, ~/Downloads, as the XDG defaults have it
  // (GLib answers the home folder itself then, which is no place for them).
  if (folder == nullptr || fs::path(folder) == fs::path(g_get_home_dir())) {
    return fs::path(g_get_home_dir()) / "Downloads";
  }
  return folder;
}

bool taken(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::path path = folder / name;
  return reserved().count(path) != 0 || fs::exists(fs::symlink_status(path, ec)) ||
         fs::exists(fs::symlink_status(fs::path(path) += kPartialSuffix, ec));
}

// The length the response states, where it counts the bytes the download
// receives (not with a content coding); 0 where unknown.
std::uint64_t stated_length(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (response == nullptr) return 0;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* coding = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  if (coding != nullptr && g_ascii_strcasecmp(coding, "identity") != 0) return 0;
  return webkit_uri_response_get_content_length(response);
}

// Whether the data received is all the response said it would send.
bool whole(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (response == nullptr) return true;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* coding = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  return download_whole(webkit_download_get_received_data_length(download),
                        webkit_uri_response_get_content_length(response), coding != nullptr ? coding : "");
}

void show_progress(WebKitDownload* download, Download& d) {
  WebKitWebView* view = d.view;
  if (view == nullptr) return;
  std::string text =
      download_progress_text(d.name, webkit_download_get_received_data_length(download), stated_length(download));
  d.drawn = monotonic_now();
  if (d.notice != 0) {
    update_notice(view, d.notice, std::move(text));
    return;
  }
  std::shared_ptr<WebKitDownload> held(WEBKIT_DOWNLOAD(g_object_ref(download)), g_object_unref);
  d.notice = show_notice(view, NoticeKind::download_progress, std::move(text),
                         {{std::string(kCancelDownloadButton), [held] {
                             of(held.get()).cancelled = true;
                             webkit_download_cancel(held.get());
                           }}});
}

// Gives the download its place: "<name>.part" in the Downloads folder.
void destine(WebKitDownload* download, Download& d) {
  d.folder = downloads_folder();
  if (g_mkdir_with_parents(d.folder.c_str(), 0700) != 0) {
    webkit_download_cancel(download);
    return;
  }
  std::optional<std::string> name =
      free_name(download_file_name(d.suggested), [&](const std::string& n) { return taken(d.folder, n); });
  if (!name) {
    webkit_download_cancel(download);
    return;
  }
  d.name = *name;
  reserved().insert(d.folder / d.name);
  std::string partial = (d.folder / d.name).string() + std::string(kPartialSuffix);
  char* uri = g_filename_to_uri(partial.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  show_progress(download, d);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& d = *static_cast<Download*>(data);
  d.suggested = suggested != nullptr ? suggested : "";
  if (d.waiting) {
    d.destination_due = true;  // given once the question is answered
    return TRUE;
  }
  destine(download, d);
  return TRUE;
}

void on_received(WebKitDownload* download, guint64, gpointer data) {
  auto& d = *static_cast<Download*>(data);
  if (!d.name.empty() && monotonic_now() - d.drawn >= kProgressEvery) show_progress(download, d);
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto& d = *static_cast<Download*>(data);
  d.failed = true;
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) d.cancelled = true;
}

void question_view_gone(gpointer, GObject* where);

// The user answered the question about `origin`: its downloads go on or
// are cancelled.
void answer(const std::string& origin, bool allow) {
  Questions& q = questions();
  q.consent.answer(origin, allow);
  if (auto shown = q.shown.find(origin); shown != q.shown.end()) {
    g_object_weak_unref(G_OBJECT(shown->second.view), question_view_gone, nullptr);
    close_notice(shown->second.view, shown->second.notice);
    q.shown.erase(shown);
  }
  std::vector<WebKitDownload*> waiting = std::move(q.waiting[origin]);
  q.waiting.erase(origin);
  for (WebKitDownload* download : waiting) {
    Download& d = of(download);
    d.waiting = false;
    if (!allow) {
      webkit_download_cancel(download);
    } else if (d.destination_due) {
      destine(download, d);
    }
    g_object_unref(download);
  }
}

void ask(WebKitWebView* view, const std::string& origin) {
  std::vector<NoticeButton> buttons = {{std::string(kAllowDownloadsButton), [origin] { answer(origin, true); }},
                                       {std::string(kBlockDownloadsButton), [origin] { answer(origin, false); }}};
  questions().shown[origin] = {view, show_notice(view, NoticeKind::download_question,
                                                 download_question_text(origin), std::move(buttons))};
  g_object_weak_ref(G_OBJECT(view), question_view_gone, nullptr);
}

// The question about `origin` went, unanswered, with the view `gone`: the
// downloads that would show there are cancelled (nobody saw them asked
// about), and the core says whether to ask again now, in the view of one
// that still waits; else the origin's next download asks.
void question_gone(const std::string& origin, WebKitWebView* gone) {
  Questions& q = questions();
  std::vector<WebKitDownload*> kept, dropped;
  for (WebKitDownload* download : q.waiting[origin]) {
    WebKitWebView* view = of(download).view;
    (view != nullptr && view != gone ? kept : dropped).push_back(download);
  }
  if (kept.empty()) {
    q.waiting.erase(origin);
  } else {
    q.waiting[origin] = kept;
  }
  for (WebKitDownload* download : dropped) {
    of(download).waiting = false;
    webkit_download_cancel(download);
    g_object_unref(download);
  }
  if (q.consent.question_gone(origin, !kept.empty())) ask(of(kept.front()).view, origin);
}

void question_view_gone(gpointer, GObject* where) {
  std::vector<std::string> origins;
  for (const auto& [origin, shown] : questions().shown) {
    if (G_OBJECT(shown.view) == where) origins.push_back(origin);
  }
  for (const std::string& origin : origins) {
    questions().shown.erase(origin);
    question_gone(origin, reinterpret_cast<WebKitWebView*>(where));
  }
}

// A download that no longer waits (it failed while it did) leaves the list.
void stop_waiting(WebKitDownload* download) {
  for (auto& [origin, list] : questions().waiting) {
    auto it = std::find(list.begin(), list.end(), download);
    if (it == list.end()) continue;
    list.erase(it);
    g_object_unref(download);
    return;
  }
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto& d = *static_cast<Download*>(data);
  d.finished = true;
  if (d.waiting) stop_waiting(download);
  if (d.name.empty()) return;  // never got a destination
  if (!d.failed && !whole(download)) d.failed = true;  // cut off, though the engine saw no error
  reserved().erase(d.folder / d.name);
  fs::path partial = (d.folder / d.name) += kPartialSuffix;
  WebKitWebView* view = d.view;
  if (d.failed) {
    ::unlink(partial.c_str());
    // The engine writes through a file of its own beside the destination
    // and removes it when a download fails; should it still be there, it
    // goes too, so that nothing is left.
    ::unlink((fs::path(partial) += kEngineSuffix).c_str());
    if (view != nullptr) {
      show_notice(view, NoticeKind::download_failed,
                  d.cancelled ? download_cancelled_text(d.name) : download_failed_text(d.name), {}, d.notice);
    }
    return;
  }
  std::optional<std::string> name =
      name_finished_download(d.folder, d.name, [](const fs::path& p) { return reserved().count(p) != 0; });
  if (view == nullptr) return;
  if (!name) {
    // The data is whole: it stays where it is, and the window says where.
    show_notice(view, NoticeKind::download_failed, download_kept_text(d.name, partial.string()), {}, d.notice);
    return;
  }
  char* uri = g_filename_to_uri(d.folder.c_str(), nullptr, nullptr);
  std::string folder_uri = uri;
  g_free(uri);
  show_notice(view, NoticeKind::download_done, download_done_text(*name, d.folder.string()),
              {{std::string(kShowFolderButton),
                [folder_uri] { g_app_info_launch_default_for_uri(folder_uri.c_str(), nullptr, nullptr); }}},
              d.notice);
}

// The download goes on, if it waited (on the page's check).
void proceed(WebKitDownload* download, Download& d) {
  if (!d.waiting) return;
  d.waiting = false;
  if (d.destination_due) destine(download, d);
}

// Carries out what the core says of a download of `origin` (nothing: one
// that cannot be named).
void decide(WebKitDownload* download, Download& d, const std::optional<std::string>& origin) {
  WebKitWebView* view = d.view;
  switch (questions().consent.start(origin, monotonic_now())) {
    case DownloadStart::go:
      proceed(download, d);
      return;
    case DownloadStart::refuse:
      d.waiting = false;
      webkit_download_cancel(download);
      if (!origin && view != nullptr) {
        show_notice(view, NoticeKind::download_failed, std::string(kDownloadOfNoOriginRefused), {});
      }
      return;
    case DownloadStart::ask:
      if (view == nullptr) {  // its view closed while its page was looked at: nobody to ask
        questions().consent.question_gone(*origin, false);
        d.waiting = false;
        webkit_download_cancel(download);
        return;
      }
      ask(view, *origin);
      [[fallthrough]];
    case DownloadStart::wait:
      d.waiting = true;
      questions().waiting[*origin].push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
      return;
  }
}

// What a download needs to know of its page: its address and, for an
// address with no origin of its own, whether the page is of one origin
// (asked in the shell's own script world; the download waits meanwhile).
struct PageCheck {
  WebKitDownload* download;  // a reference
  std::string request, page;
};

void checked(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PageCheck> check(static_cast<PageCheck*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool one_origin = value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  Download& d = of(check->download);
  if (!d.finished) decide(check->download, d, download_origin(check->request, check->page, one_origin));
  g_object_unref(check->download);
}

// Whether the download may go on now: one that no user action of its page
// started waits on its origin's question, or is refused.
void consent(WebKitDownload* download, Download& d) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view == nullptr) return;  // the client's own
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  const char* page = webkit_web_view_get_uri(view);
  std::string address = uri != nullptr ? uri : "";
  std::string page_address = page != nullptr ? page : "";
  if (!download_origin_needs_page(address)) {
    decide(download, d, download_origin(address, page_address, false));
    return;
  }
  d.waiting = true;
  auto* check = new PageCheck{WEBKIT_DOWNLOAD(g_object_ref(download)), std::move(address), std::move(page_address)};
  webkit_web_view_evaluate_javascript(view, scripts::kOneOrigin.data(), static_cast<gssize>(scripts::kOneOrigin.size()),
                                      kShellWorld, nullptr, nullptr, checked, check);
}

}  // namespace

void download_user_action(WebKitWebView* view) {
  const char* page = webkit_web_view_get_uri(view);
  questions().consent.user_action(page != nullptr ? page : "", monotonic_now());
}

namespace {

void on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* d = new Download;
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    d->view = static_cast<const Facts*>(data)->windows->download_started(view);
    g_object_add_weak_pointer(G_OBJECT(d->view), reinterpret_cast<gpointer*>(&d->view));
  }
  g_object_set_data_full(G_OBJECT(download), "shell-download", d, [](gpointer p) { delete static_cast<Download*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), d);
  g_signal_connect(download, "received-data", G_CALLBACK(on_received), d);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), d);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), d);
  consent(download, *d);
}

}  // namespace

void handle_downloads(const Facts& facts, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_started), const_cast<Facts*>(&facts));
}

}  // namespace shell::gtk
