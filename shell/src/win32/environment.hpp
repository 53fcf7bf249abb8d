// The engine's environment, once per process: the runtime found by
// discovery, loaded without Microsoft's loader, with the options the engine
// asks of its host. Also the synchronous wait every creation of the engine
// goes through.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "win32/com.hpp"
#include "win32/runtime.hpp"
#include "win32/webview2.hpp"

namespace shell::win32 {

// Why the environment could not be made.
struct EnvironmentError {
  HRESULT code = S_OK;
  bool runtime_missing = false;
  std::string description;
};

// Loads the runtime found by discovery and creates its environment, pumping
// messages until the engine answers.
std::variant<ComPtr<ICoreWebView2Environment>, EnvironmentError> create_environment(
    const RuntimeOverrides& overrides, std::wstring_view data_folder_name, std::wstring_view window_arguments);

// Runs the message loop until `done` is set by a callback; false if the
// loop was asked to end meanwhile (the quit message is put back).
bool pump_until(const bool& done);

// Starts an asynchronous creation whose completion handler receives one
// interface pointer, and runs the message loop until it completes. The
// result is the creation's status (E_ABORT if the loop was asked to end,
// E_POINTER if it succeeded without an object).
template <typename CompletedHandler, typename Created, typename Start>
HRESULT create_and_wait(Start start, ComPtr<Created>& out) {
  struct State {
    bool done = false;
    HRESULT result = E_FAIL;
    ComPtr<Created> created;
  };
  auto state = std::make_shared<State>();
  auto handler = Handler<CompletedHandler, HRESULT, Created*>::make([state](HRESULT hr, Created* created) {
    state->result = hr;
    state->created = ComPtr<Created>::retain(created);
    state->done = true;
    return S_OK;
  });
  HRESULT hr = start(handler.get());
  if (SUCCEEDED(hr) && !pump_until(state->done)) hr = E_ABORT;
  if (SUCCEEDED(hr)) hr = state->result;
  if (SUCCEEDED(hr) && !state->created) hr = E_POINTER;
  if (SUCCEEDED(hr)) out = std::move(state->created);
  return hr;
}

// Starts an asynchronous call whose completion handler receives a status
// and a text, and runs the message loop until it completes; the result is
// the call's status, then the completion's.
template <typename CompletedHandler, typename Start>
HRESULT call_and_wait(Start start) {
  struct State {
    bool done = false;
    HRESULT result = E_FAIL;
  };
  auto state = std::make_shared<State>();
  auto handler = Handler<CompletedHandler, HRESULT, LPCWSTR>::make([state](HRESULT hr, LPCWSTR) {
    state->result = hr;
    state->done = true;
    return S_OK;
  });
  HRESULT hr = start(handler.get());
  if (SUCCEEDED(hr) && !pump_until(state->done)) hr = E_ABORT;
  if (SUCCEEDED(hr)) hr = state->result;
  return hr;
}

}  // namespace shell::win32
