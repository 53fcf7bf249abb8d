// The process's place in the user's session: how it ends when the session
// (or a terminal) ends it, the one running instance per user, and who owns
// the engine's data folder.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "shell/result.hpp"

namespace shell::gtk {

// SIGTERM (a desktop ending its session, `kill`), SIGINT (Ctrl+C) and SIGHUP
// (the terminal went away) call `close` from the main loop, so the windows
// close as if the user had closed them and the process ends normally.
void close_on_signals(std::function<void()> close);

// One instance per user where a session bus exists: the application's
// identifier names it on the bus. Without a bus every launch runs.
class SingleInstance {
 public:
  explicit SingleInstance(const std::string& identifier);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Another process of this application runs in the session.
  [[nodiscard]] bool elsewhere() const { return remote_; }
  // Asks that process to bring its window to the front, passing on this
  // launch's startup notification id; returns once the request has left.
  // Needs the display open (gtk_init).
  void activate_elsewhere();
  // What a later launch asks of this process.
  void on_activate(std::function<void()> present);

 private:
  GApplication* app_ = nullptr;
  bool remote_ = false;
  std::function<void()> present_;
};

// Takes the engine's data folder for this process until it ends (a lock
// file inside it). False when another process holds it: two engines never
// write one folder; an error when the lock file cannot be opened or locked,
// which keeps no other process out either.
Result<bool> hold_data_folder(const std::filesystem::path& folder);

// The engine's processes outlive the process that started them, by as long
// as they take to write what they still hold (after a close as after a
// kill -9): a launch that holds the folder waits, up to `limit`, until those
// of an earlier launch have ended, and from then on its own hold the folder
// the same way (a second lock file, which every process the engine starts
// inherits). False when the limit passed first.
Result<bool> wait_for_earlier_engine(const std::filesystem::path& folder, std::chrono::milliseconds limit);

}  // namespace shell::gtk
