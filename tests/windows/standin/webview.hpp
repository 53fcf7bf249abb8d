// The engine's three objects: the environment, the controller of each web
// view (its place in the host's window) and the web view itself, with its
// settings; and the navigations the engine runs in a web view.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "com.hpp"
#include "run.hpp"

namespace standin {

struct Settings : Base<ICoreWebView2Settings> {
  std::map<std::string, BOOL> flags;
};

Settings* make_settings();

struct Environment;
struct Controller;

struct WebView : Base<ICoreWebView2> {
  Controller* controller = nullptr;
  WebView* opener = nullptr;  // a web view the shell supplied to a page's request: the page that asked
  std::wstring title;
  int host_navigations = 0;   // Navigate and NavigateToString calls
  Environment* environment = nullptr;
  HWND parent = nullptr;
  Settings* settings = make_settings();
  Registrations events;
  std::vector<std::wstring> filters;
  std::vector<std::wstring> history;
  std::size_t history_index = 0;
  std::wstring source = L"about:blank";
  std::string document;  // the body of the page shown now, as served
  UINT64 next_navigation = 1;
  bool closed = false;
  bool dead = false;  // its browser process has gone
  bool first_navigation_done = false;
  int scripts = 0;
};

struct Controller : Base<ICoreWebView2Controller> {
  WebView* webview = nullptr;
  Registrations events;
  RECT bounds{};
  BOOL visible = FALSE;
  double zoom = 1.0;
};

struct Environment : Base<ICoreWebView2Environment> {
  Run* run = nullptr;  // the run it belongs to
  int attempt = 0;
  Registrations events;
};

// The web view as a runtime of today has it (ICoreWebView2_4 and before).
WebView* make_webview(Environment* environment, HWND parent);
Controller* make_controller(WebView* w);
Environment* make_environment(Run& run, int attempt);

// One top-level navigation as the engine runs it: NavigationStarting, the
// document's request (through WebResourceRequested when a filter matches),
// ContentLoading, the history, NavigationCompleted. `web_error` >= 0 fails it.
// With `redirect`, the answer redirects there: NavigationStarting again, for
// the same navigation; an address off the web the engine cannot show, and
// commits its own error at it.
void navigate(WebView* w, std::wstring uri, bool replace, int web_error, bool user_initiated,
              std::function<void()> then, const std::wstring& redirect = L"");
// The web view's history, its addresses in order.
json history_json(const WebView* w);
// A navigation the host asked for (Navigate, NavigateToString, Reload), run
// from the loop; the scenario's steps start after the first one completes.
void host_navigation(WebView* w, const std::wstring& uri, bool replace);

}  // namespace standin
