// Downloads go to the user's Downloads folder under a plain name of their
// own that never replaces a file. The data arrives under "<name>.part" and
// takes its name only once complete (download_files.cpp), so a failed or
// cancelled download leaves nothing under the final name; the window then
// says where it is. A finished download is never deleted.
#include <glib/gstdio.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "behaviours.hpp"
#include "download_files.hpp"
#include "shell/downloads.hpp"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

struct Download {
  fs::path folder;
  std::string name;  // the file name it is to have
  bool failed = false;
};

// Names given to downloads still under way, which the folder does not show
// yet under their final name.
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

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& d = *static_cast<Download*>(data);
  d.folder = downloads_folder();
  if (g_mkdir_with_parents(d.folder.c_str(), 0700) != 0) {
    webkit_download_cancel(download);
    return TRUE;
  }
  std::optional<std::string> name =
      free_name(download_file_name(suggested != nullptr ? suggested : ""),
                [&](const std::string& n) { return taken(d.folder, n); });
  if (!name) {
    webkit_download_cancel(download);
    return TRUE;
  }
  d.name = *name;
  reserved().insert(d.folder / d.name);
  std::string partial = (d.folder / d.name).string() + std::string(kPartialSuffix);
  char* uri = g_filename_to_uri(partial.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) { static_cast<Download*>(data)->failed = true; }

// Whether the data received is all the response said it would send.
bool whole(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (response == nullptr) return true;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* coding = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  return download_whole(webkit_download_get_received_data_length(download),
                        webkit_uri_response_get_content_length(response), coding != nullptr ? coding : "");
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto& d = *static_cast<Download*>(data);
  if (d.name.empty()) return;  // never got a destination
  if (!d.failed && !whole(download)) d.failed = true;  // cut off, though the engine saw no error
  reserved().erase(d.folder / d.name);
  fs::path partial = (d.folder / d.name) += kPartialSuffix;
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (d.failed) {
    ::unlink(partial.c_str());
    if (view != nullptr) show_notice(view, ("The download of " + d.name + " failed").c_str(), nullptr, nullptr);
    return;
  }
  std::optional<std::string> name =
      name_finished_download(d.folder, d.name, [](const fs::path& p) { return reserved().count(p) != 0; });
  if (!name) {
    // The data is whole: it stays where it is, and the window says where.
    if (view != nullptr) {
      show_notice(view, ("Could not name " + d.name + "; it is kept as " + partial.string()).c_str(), nullptr,
                  nullptr);
    }
    return;
  }
  if (view == nullptr) return;
  char* folder_uri = g_filename_to_uri(d.folder.c_str(), nullptr, nullptr);
  show_notice(view, ("Downloaded " + *name + " to " + d.folder.string()).c_str(), "Show folder", folder_uri);
  g_free(folder_uri);
}

void on_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  auto* d = new Download;
  g_object_set_data_full(G_OBJECT(download), "shell-download", d, [](gpointer p) { delete static_cast<Download*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), d);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), d);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), d);
}

}  // namespace

void handle_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_started), nullptr);
}

}  // namespace shell::gtk
