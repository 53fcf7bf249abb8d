/*
 * Writes calls and events as numbered JSON lines to a file and counts them by name. Both kinds
 * pass through write_log, which opens the file on first use, while the counts live in memory
 * beside it.
 */
#include "log.hpp"

#include <windows.h>

#include <cstdio>
#include <map>

#include "standin_abi.hpp"

namespace standin {
namespace {

// The one log of the process: every interface slot writes to it, whoever
// called.
struct Log {
  std::wstring folder;  // the DLL's own folder
  FILE* file = nullptr;
  long seq = 0;
  std::map<std::string, int> calls;  // how often each call was seen
};

Log& the_log() {
  static Log log;
  return log;
}

void write_log(json entry) {
  Log& log = the_log();
  if (log.file == nullptr) {
    if (log.folder.empty()) log.folder = own_folder();
    log.file = _wfopen((log.folder + L"\\standin.log").c_str(), L"ab");
    // The entry is dropped without using up a number, and the next one tries to open the file
    // again.
    if (log.file == nullptr) return;
  }
  entry["seq"] = ++log.seq;
  // Invalid UTF-8 is replaced, because dump would otherwise throw.
  const std::string line = entry.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), log.file);
  // Flushed per line so that a reader sees entries while the process still runs.
  std::fflush(log.file);
}

}  // namespace

std::wstring own_folder() {
  HMODULE self = nullptr;
  // Looks the module up by an address inside it, leaving its reference count alone, so nothing has
  // to be freed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&own_folder), &self);
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(self, path, static_cast<DWORD>(std::size(path)));
  std::wstring p(path);
  return p.substr(0, p.find_last_of(L"\\/"));
}

void log_call(const std::string& name, json details) {
  ++the_log().calls[name];
  details["call"] = name;
  write_log(std::move(details));
}

void log_event(const std::string& name, json details) {
  // The prefix keeps an event's count apart from a call of the same name.
  ++the_log().calls["event:" + name];
  details["event"] = name;
  write_log(std::move(details));
}

int calls_seen(const std::string& name) { return the_log().calls[name]; }

void standin_unimplemented(const char* method) {
  ++the_log().calls[method];
  write_log(json{{"call", method}, {"unimplemented", true}});
}

}  // namespace standin
