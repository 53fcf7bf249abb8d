// Downloads on Windows, through the core's rules as on Linux: a download that
// no user action of its page started waits (on the runtime's deferral) on a
// question about its origin, asked once for the run; one of an origin that
// cannot be named is refused. A download goes to the folder the runtime
// chose, under a plain name of its own that never replaces a file (the name
// is claimed, as an empty file of ours, before the runtime is told it). While
// it runs, a notice shows its progress with Cancel; its end replaces that
// notice, saying where it went (with a button to open the folder) or that it
// failed. One whose response states a length that was not reached has failed
// and leaves no file, whatever the runtime reports. The runtime's own download
// dialog is hidden where the client shows its own notices.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win32/com.hpp"
#include "win32/notice.hpp"
#include "win32/webview2.hpp"

namespace shell::win32 {

// A key or button the user pressed in a web view showing the page at `page`
// (the runtime reports it as a user-initiated navigation): it lets one
// download of that page go unasked.
void download_user_action(std::string_view page);

class Downloads {
 public:
  // `open` says whether the web view these downloads are of is still open.
  Downloads(NoticeColumn* notices, std::function<bool()> open);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // DownloadStarting, while the web view shows the page at `page`.
  void starting(ICoreWebView2DownloadStartingEventArgs* args, std::string_view page);
  // The download goes on under a name of its own (the question allowed it,
  // or none was needed).
  void begin(ICoreWebView2DownloadStartingEventArgs* args);
  // Shows the question about `origin`'s downloads; its notice.
  Notices::Id ask(const std::string& origin);
  void close_notice(Notices::Id id);
  // The web view closed: a question shown in it went unanswered (the
  // core's question_gone says what follows).
  void closed();
  [[nodiscard]] bool open() const { return open_(); }

 private:
  struct Running {
    ComPtr<ICoreWebView2DownloadOperation> operation;
    std::wstring path;  // where it is written, claimed by us
    std::string name, folder;
    std::uint64_t stated = 0;  // the length the response states; 0: none
    Notices::Id notice = 0;
    bool cancelled = false;
    std::vector<std::function<void()>> registrations;
  };
  void follow(std::uint64_t key);
  void on_bytes(std::uint64_t key);
  void on_state(std::uint64_t key);
  void end(std::uint64_t key, bool failed, bool cancelled);

  NoticeColumn* notices_;
  std::function<bool()> open_;
  std::map<std::uint64_t, std::unique_ptr<Running>> running_;
  std::uint64_t next_ = 1;
};

}  // namespace shell::win32
