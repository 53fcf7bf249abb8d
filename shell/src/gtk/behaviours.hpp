// What the client does around the web application on Linux, beside the
// window and its bridge: the offline page and its retries, new windows (in
// a window of the client or the user's browser), downloads into the Downloads folder, permission
// questions, the context menu, the keys and the leave question. Every decision comes
// from the portable core (web_app/: offline_page.hpp, new_windows.hpp,
// downloads.hpp, permissions.hpp, context_menu.hpp); these files carry
// them out with GTK, GIO and WebKitGTK. What each keeps for a web view is
// its part of the view's View (view.hpp).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "view/rules.hpp"
#include "web_app/new_windows.hpp"
#include "web_app/notices.hpp"
#include "web_app/window_rules.hpp"

#include "serving/origin_rules.hpp"
#include "web_app/shortcuts.hpp"
#include "shell/url.hpp"

namespace shell::gtk {

// The client's windows that pages open for themselves (sign-in popups, the
// web application's own pages in a window of their own): the shell makes
// them, the behaviours decide when (new_windows.cpp, from the core's new_window).
class PageWindows {
 public:
  // A hidden window of the client whose web view is related to `opener`'s
  // (the same engine process and session; window.opener kept), with every
  // behaviour; it loads `address` when one is given, else the engine loads
  // what the page asked for. Nothing when it cannot be made.
  virtual WebKitWebView* open(WebKitWebView* opener, const std::string& address) = 0;
  // Shows it, where the core's new_window_placement puts it over its opener.
  virtual void show(WebKitWebView* view, const RequestedGeometry& requested) = 0;
  // How many are open.
  [[nodiscard]] virtual std::size_t open_count() const = 0;
  // A download started in `view`: a window that opened for it and shows
  // nothing else closes. The view that shows the download's notices: its
  // opener then, else `view`.
  virtual WebKitWebView* download_started(WebKitWebView* view) = 0;

 protected:
  ~PageWindows() = default;
};

// What the behaviours know of the client: the windows its pages open,
// where its own pages are served, the web application's address and its
// names. The same for every web view of the process; lives as long as the
// process.
struct Facts {
  PageWindows* windows = nullptr;
  AssetOrigin assets;          // where the shell's own pages and the app's assets are served
  std::optional<Url> web_app;  // the web application's address, when there is one
  std::string product_name;    // how the questions and notices name the client
  std::string identifier;      // the desktop entry's name and its icon's
};

// Connects the behaviours of one web view in its window. The returned widget
// holds the web view and the window's notices: add it to the window in the
// web view's place.
GtkWidget* attach(const Facts& facts, GtkWindow* window, WebKitWebView* view);

// Downloads of every web view of the context go to the Downloads folder.
void handle_downloads(const Facts& facts, WebKitWebContext* context);

// Each behaviour's part of attach().
// The engine's load events, into the web view's rules and out to the pages
// and bars they call for (loads.cpp, where each has its one handler).
void handle_loads(WebKitWebView* view);
// Addresses sent outside, navigations to addresses that are not on the
// web, and the user's actions they may claim (links.cpp, whose state is the
// web view's rules'). Links.cpp's part of a navigation's decision
// (navigations.cpp): an address not on the web never replaces the page.
// Whether it took the decision.
bool links_decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitNavigationAction* action);
// Whether something may go out of `view` now (a window of the client, an
// address sent outside): one per user action; the first drop after an open
// is said (the web view's rules).
bool may_open(WebKitWebView* view);
// Sends `address` to the user's default application for it, now; and the
// same when it may go out now (may_open).
void launch_outside(WebKitWebView* view, const std::string& address);
void open_outside(WebKitWebView* view, const std::string& address);
// A window the core's rule refused (said: whether it says so): the web
// view's rules say whether a notice tells of it.
void refuse_window(WebKitWebView* view, bool said);
// Who started a navigation: the user, or a script.
Initiator initiator_of(WebKitNavigationAction* action);

// The windows a page asks for (new_windows.cpp), placed as the core's
// new_window says.
void handle_new_windows(WebKitWebView* view);
// New_windows.cpp's part of a navigation's decision (navigations.cpp): a
// window whose place waits on its features loads nothing yet, a click that
// opens a new window leaves the page in place. Whether it took the decision.
bool new_windows_decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitNavigationAction* action);
// A key or button pressed in the web view itself, which the shell did not
// take (keys.cpp), may be a user action (links.cpp): what is pressed on the
// client's own widgets (a notice's buttons, the find bar, the origin bar)
// never reaches the view, and is no action of the page's.
void count_user_action(WebKitWebView* view, const GdkEvent* event);
void handle_permissions(GtkWindow* window, WebKitWebView* view);
void handle_context_menu(WebKitWebView* view);
void handle_renderer(WebKitWebView* view);
void handle_notifications(WebKitWebView* view);
// Pasted images reach the page as files (paste.cpp).
void handle_paste(WebKitWebView* view);
// A key pressed in the web view, which the shell did not take (keys.cpp):
// Ctrl+V and Shift+Insert open the shell's read of a pasted image for the
// page's coming paste.
void paste_key_pressed(WebKitWebView* view, const GdkEventKey* event);

// The find bar above `page` (what holds the web view): the returned widget
// holds both.
GtkWidget* add_find_bar(WebKitWebView* view, GtkWidget* page);

// The origin bar above `page` (what holds the web view and the find bar),
// shown while the window's document is not the web application's: the
// returned widget holds both. Without a web application there is none.
GtkWidget* add_origin_bar(WebKitWebView* view, GtkWidget* page);

// Shows what the web view's rules say of the origin bar (origin_bar.cpp).
void show_origin(WebKitWebView* view, const view::OriginBarChange& change);

// The origin bar's button: loads the web application in `view`, and ends
// the web process of a page that will not let it (recovery.cpp).
void return_to_web_app(WebKitWebView* view);
// The timer of the rules' return clock follows it: started or stopped as
// the last event left it (recovery.cpp).
void follow_return_clock(WebKitWebView* view);

// Shows one of the shell's pages in place of the document, at the address
// it stands in for (loads.cpp).
void show_shell_page(WebKitWebView* view, const view::ShellPage& page);

// Spelling in the user's languages, from the end of the first page's load.
void handle_spelling(WebKitWebView* view);

// The keys and buttons the shell acts on, the page having them first
// (keys.cpp: the view's one key handler calls each behaviour's part in order).
void handle_keys(WebKitWebView* view);
// The zoom keys, for a window whose definition enables them.
void enable_zoom_keys(WebKitWebView* view);
// What the view shows, as the keys' and the close's rules ask.
Showing showing(WebKitWebView* view);

// The leave question (the shell's words over the engine's beforeunload)
// and the close of a user's request (leave.cpp).
void handle_leaving(WebKitWebView* view);
// The user asks to close the window that holds `view` (the window manager's
// close): the page's beforeunload decides, unless the page cannot answer.
void close_by_user(WebKitWebView* view);

// Reloads the page, or on the offline page tries again now (loads.cpp).
void reload_page(WebKitWebView* view);
// Whether the committed document is the offline page (loads.cpp), the
// failure page (recovery.cpp).
bool offline_page_shown(WebKitWebView* view);
bool failure_page_shown(WebKitWebView* view);
// The find bar's part of a key: opens it, or steps while it is open;
// whether there was anything to do (find_bar.cpp).
bool find_in_page(WebKitWebView* view, ShellAction action);

// The navigation under way in `view` was redirected to an address that is
// not on the web, and is stopped: its load fails (loads.cpp).
void redirected_off_web(WebKitWebView* view);

// A key or button was pressed in `view` itself: one download of its page
// may go unasked (downloads.cpp).
void download_user_action(WebKitWebView* view);

// The notices at the bottom of the window that holds `view` (notice.cpp),
// drawn as the core's Notices model says: stacked, collapsed, a few at most.
struct NoticeButton {
  std::string label;
  std::function<void()> pressed;
};
// Shows a notice of `kind`, in place of `replaces` (0: of none); the
// buttons come first, then, for a kind that goes by itself, a close button.
// The notice that shows it (0 when the view has no place for notices).
Notices::Id show_notice(WebKitWebView* view, NoticeKind kind, std::string text, std::vector<NoticeButton> buttons,
                        Notices::Id replaces = 0);
void update_notice(WebKitWebView* view, Notices::Id id, std::string text);
void close_notice(WebKitWebView* view, Notices::Id id);

}  // namespace shell::gtk
