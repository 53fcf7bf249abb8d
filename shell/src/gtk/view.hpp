// Each web view's state: one View per web view, made with it (attach()) and
// freed with it, reached from the web view by view_of(). Each behaviour
// keeps its own part, of a type its own file defines and makes, so that
// what a behaviour keeps stays its own.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "view/rules.hpp"

namespace shell::gtk {

struct Facts;

// A behaviour's part of a view: empty until its file makes it. The part is
// deleted where it was made, so that its type need be known nowhere else.
template <typename T>
class Part {
 public:
  template <typename... Args>
  T& make(Args&&... args) {
    held_ = Held(new T{std::forward<Args>(args)...}, [](T* part) { delete part; });
    return *held_;
  }
  [[nodiscard]] T* get() const { return held_.get(); }
  T& operator*() const { return *held_; }
  T* operator->() const { return held_.get(); }

 private:
  using Held = std::unique_ptr<T, void (*)(T*)>;
  Held held_{nullptr, nullptr};
};

// The behaviours' parts (keys.cpp, new_windows.cpp, permissions.cpp,
// recovery.cpp, notifications.cpp, paste.cpp, leave.cpp, find_bar.cpp,
// origin_bar.cpp, notice.cpp, files.cpp).
struct Keys;
struct NewWindow;
struct Permissions;
struct Renderer;
struct Notifying;
struct Paste;
struct Leaving;
struct FindBar;
struct OriginBarState;
struct Board;
struct DropGuard;

class View {
 public:
  View(const Facts& facts, WebKitWebView* web_view);
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  const Facts& facts;
  WebKitWebView* const web_view;
  GtkWidget* overlay = nullptr;  // holds the web view, its notices and its bars
  // What the engine's events around the web view call for, in order, and
  // the state between them: the core's, fed by the behaviours.
  view::Rules rules;

  Part<Keys> keys;
  Part<Permissions> permissions;
  Part<Renderer> renderer;
  Part<Notifying> notifying;
  Part<Paste> paste;
  Part<Leaving> leaving;
  Part<NewWindow> new_window;
  Part<FindBar> find_bar;
  Part<OriginBarState> origin_bar;
  Part<DropGuard> drop_guard;
  Part<Board> notices;
};

// Makes the state of `view`, which frees it.
View& make_view(const Facts& facts, WebKitWebView* view);

// The state of a web view attach() has seen.
View& view_of(WebKitWebView* view);

}  // namespace shell::gtk
