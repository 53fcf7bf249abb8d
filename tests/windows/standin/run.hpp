// One run of a scenario: what scenario.json beside the DLL says, and what
// playing it has done so far. The entry point makes the one Run of the
// process; the engine's objects reach it through their environment, and
// every step is handed it (steps.hpp).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

namespace standin {

using json = nlohmann::json;

struct WebView;

struct Run {
  json scenario = json::object();
  int environment_attempts = 0;
  int controller_attempts = 0;
  bool steps_started = false;  // the first navigation the shell asked for has completed
  // Requests for new windows deferred and not yet completed: web views made
  // meanwhile are theirs.
  int open_deferrals = 0;
  WebView* current = nullptr;      // the web view the scenario acts on
  WebView* popup = nullptr;        // the last web view the shell supplied to a page's request
  std::vector<WebView*> webviews;  // every web view made, in order
  bool download_released = false;  // a held download goes on (release_download)
  // An offline_retry step's safety net, from when it first found the offline
  // page not shown yet (by the step's index).
  std::map<std::size_t, long> retry_deadlines;
  // Whether the window's thread answered the probe: 0 asking, 1 answered, 2
  // not answered within the safety net. Written by the probe's thread.
  std::atomic<int> probe{0};

  // Reads scenario.json beside the DLL; a missing or broken one is logged
  // and plays as an empty scenario.
  void load();
  // The scenario's steps (none when it has none).
  const json& steps() const;
  // The n-th entry (0-based) of a list of HRESULTs in the scenario; the last
  // entry repeats, an absent list means success.
  HRESULT nth_result(const char* key, int n) const;
  // What the scenario has a method answer instead of success ("fail":
  // {"<Interface>::<Method>": "<HRESULT>"}); S_OK when it names none.
  HRESULT failure_of(const char* call) const;
};

// An HRESULT as the scenario writes it: a number, or its text ("0x80004005").
HRESULT hresult_of(const json& v);

}  // namespace standin
