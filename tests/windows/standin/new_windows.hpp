// The request for a new window, as the runtime hands it to the host: its
// arguments in all three versions, the window features, the requesting frame.
#pragma once

#include <functional>
#include <string>

#include "event_args.hpp"
#include "run.hpp"

namespace standin {

// What window.open's third argument asked for.
struct Features : Base<ICoreWebView2WindowFeatures> {
  BOOL has_position = FALSE, has_size = FALSE, popup = FALSE;
  UINT32 left = 0, top = 0, width = 0, height = 0;
};

// The frame a request came from.
struct FrameInfo : Base<ICoreWebView2FrameInfo> {
  std::wstring name, source;
};

// The arguments of a request for a new window, in their latest version (its
// first slots are the first version's, so the one object answers all three).
struct NewWindowArgs : Base<ICoreWebView2NewWindowRequestedEventArgs3> {
  Run* run = nullptr;  // the run whose scenario asked
  std::wstring uri;
  std::wstring name;
  BOOL handled = FALSE;
  BOOL user_initiated = TRUE;
  ICoreWebView2* new_window = nullptr;
  Features* features = nullptr;
  FrameInfo* source_frame = nullptr;  // none: an older runtime, without the later versions
  Deferral* deferral = nullptr;
  std::function<void()> then;  // once the deferral completes
  ICoreWebView2NewWindowRequestedEventArgs* first() {
    return reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(&iface);
  }
};

// A step's request: "uri", "user_initiated", "features", "name" and
// "source_frame" (the requesting frame's address; without it the arguments
// answer only their first version, as an older runtime's do).
NewWindowArgs* make_new_window_args(Run& run, const json& step = json::object());

}  // namespace standin
