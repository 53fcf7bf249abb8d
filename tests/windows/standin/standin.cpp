// A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll, for
// running the real executable under Wine. It plays the engine's part from a
// scenario (scenario.json beside the DLL) and logs every call it receives,
// in order, as JSON lines to standin.log beside the DLL. Its interface
// tables come from the reference (standin_abi.hpp, generated); see README.md.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <algorithm>
#include <atomic>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin_abi.hpp"

namespace standin {
namespace {

using json = nlohmann::json;

// ---------------------------------------------------------------- text

std::string utf8(const wchar_t* s) {
  // A null pointer and an empty string both come back as an empty std::string, so the log can't
  // tell them apart. Where the difference matters, the caller tests the pointer itself, as the
  // entry point does for its user data folder.
  if (s == nullptr) return {};
  // With -1 as the length the count includes the terminator: L"ab" gives n = 3. A failed
  // conversion gives 0 and an empty string gives 1, so the n <= 1 test covers both, and n - 1 is
  // at least 1 after it.
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  // This call writes n bytes into a string of n - 1. The last one is the terminator, which lands
  // on the string's own closing null, so the size stays right: for L"ab" two characters are stored
  // and the third byte written is the null that was there already.
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// The reverse of utf8, but with an explicit length instead of a terminator, so a null character
// inside the text survives and the count returned is exactly the number of UTF-16 units. The empty
// case leaves early because MultiByteToWideChar treats a length of 0 as an error.
std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// Hands a string out under the COM convention: the memory comes from CoTaskMemAlloc and belongs to
// the caller, who frees it with CoTaskMemFree. The out pointer is written only once the allocation
// has succeeded, so a failing call leaves the caller's variable as it was.
HRESULT co_string(const std::wstring& s, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (p == nullptr) return E_OUTOFMEMORY;
  std::copy(s.begin(), s.end(), p);
  p[s.size()] = L'\0';
  *out = p;
  return S_OK;
}

// HRESULT is signed, and the cast to unsigned long makes a failure print as its usual eight
// digits, such as 0x80004003 for E_POINTER, instead of a negative number. That form takes ten
// characters and a terminator, well inside the buffer.
std::string hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

// Writes the registry form with braces and upper-case digits, 38 characters in all. It is used for
// the interface ids a QueryInterface turned down, so that the log shows what the host asked for.
std::string guid_text(REFIID g) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

// Carries a served body into the JSON log byte for byte. A body may hold bytes that are not valid
// UTF-8, and write_log would replace those if the body were logged as plain text.
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Takes whole groups of three bytes. The condition is written as i + 2 < size and not i < size -
  // 2, because the size is unsigned and the subtraction would wrap for inputs shorter than two
  // bytes. "Man" becomes "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
  }
  // At most two bytes are left after the loop. One byte gives two digits and two '=' ("M" becomes
  // "TQ=="), two bytes give three digits and one '=' ("Ma" becomes "TWE="), and none adds nothing.
  if (i + 1 == bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
  }
  return out;
}

// The four edges in the order left, top, right, bottom, not a position with a width and a height.
// Bounds and client rectangles in the log share this form, so they can be compared directly.
json rect_json(const RECT& r) { return json::array({r.left, r.top, r.right, r.bottom}); }

// ---------------------------------------------------------------- the log

std::wstring g_folder;  // the DLL's own folder
// Opened by the first write and then kept open for the life of the process.
FILE* g_log = nullptr;
// Raised before each line is written, so a process's first line has 1. The file is opened for
// appending, so a second process, or a second run with the same folder, starts again at 1 further
// down the same file.
long g_seq = 0;
std::map<std::string, int> g_calls;  // how often each call was seen

// Returns the folder without a closing separator: C:\a\x.dll gives C:\a, so callers add the
// backslash themselves. The address of this very function tells GetModuleHandleExW which module to
// look up, which yields the DLL and not the executable that loaded it.
std::wstring own_folder() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&own_folder), &self);
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(self, path, static_cast<DWORD>(std::size(path)));
  std::wstring p(path);
  return p.substr(0, p.find_last_of(L"\\/"));
}

// Both log_call and log_event end here. The entry is taken by value because the sequence number is
// added to it just before it is written.
void write_log(json entry) {
  // The log is opened on first use, since calls can arrive before load_scenario has set the
  // folder. If opening fails, this entry is dropped without using up a sequence number, and the
  // next entry tries again.
  if (g_log == nullptr) {
    if (g_folder.empty()) g_folder = own_folder();
    g_log = _wfopen((g_folder + L"\\standin.log").c_str(), L"ab");
    if (g_log == nullptr) return;
  }
  entry["seq"] = ++g_seq;
  // The indent of -1 keeps an entry on one line, which is what makes the file JSON lines. The
  // replace handler matters: by default dump throws on a string that is not valid UTF-8, and that
  // exception would cross the COM call that was being logged.
  const std::string line = entry.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), g_log);
  // Flushed line by line, so that whoever reads the file while the program runs sees the call just
  // made, and so that lines are not lost in the buffer when the process ends abruptly.
  std::fflush(g_log);
}

// A call received from the host.
void log_call(const std::string& name, json details = json::object()) {
  // The count goes up before the write and does not depend on it, so the steps that wait for a
  // call work even when the log can't be opened. The name used here is exactly what a wait_for
  // step has to give as its "call".
  ++g_calls[name];
  details["call"] = name;
  write_log(std::move(details));
}

// Something the engine did on its own.
void log_event(const std::string& name, json details = json::object()) {
  // The prefix keeps the engine's own events apart from host calls in the one table of counts. A
  // wait_for step can therefore wait for an event too, for example "event:committed".
  ++g_calls["event:" + name];
  details["event"] = name;
  write_log(std::move(details));
}

}  // namespace

// This has external linkage, unlike the helpers around it, which sit in unnamed namespaces. The
// call is counted under its bare name just as log_call does it, and the extra "unimplemented"
// field marks it in the log as one that got no real answer.
void standin_unimplemented(const char* method) {
  ++g_calls[method];
  write_log(json{{"call", method}, {"unimplemented", true}});
}

namespace {

// ---------------------------------------------------------------- the UI thread

HWND g_queue_window = nullptr;
// First in, first out. Each entry is paired with one WM_APP message, and queue_proc runs one entry
// per message. Nothing locks the queue, so tasks have to be posted from the thread that owns the
// window.
std::deque<std::function<void()>> g_tasks;
// Tasks waiting for their time, by timer id. An entry is removed when its timer fires, so each one
// runs once.
std::map<UINT_PTR, std::function<void()>> g_timers;
// Starts at 1 because SetTimer wants an id that is not zero. Ids are not reused, so a WM_TIMER
// that arrives late can't pick up the task of a newer timer.
UINT_PTR g_next_timer = 1;

// The engine has no loop of its own: tasks run whenever some message loop on this thread
// dispatches to the queue window. That includes the loop of a dialog the host has open and the one
// inside the launch_again step, so a task can start while another is still on the stack.
LRESULT CALLBACK queue_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) {
    if (!g_tasks.empty()) {
      // The task leaves the queue before it runs. It may post further tasks, or pump messages and
      // so enter this procedure again; if it were still at the front then, it would be run a
      // second time.
      auto task = std::move(g_tasks.front());
      g_tasks.pop_front();
      task();
    }
    return 0;
  }
  if (message == WM_TIMER) {
    // A Windows timer keeps firing until it is killed. Killing it first makes it fire once, even
    // if the task below pumps messages for a long time.
    KillTimer(hwnd, wparam);
    auto it = g_timers.find(wparam);
    if (it != g_timers.end()) {
      auto task = std::move(it->second);
      // Erased before the task runs, for the same reason as above: the task may add timers to the
      // map or lead back into this procedure. A WM_TIMER whose id is no longer in the map is
      // ignored.
      g_timers.erase(it);
      task();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Creates the window once and returns at once on later calls. A window's messages are delivered to
// the thread that created it, so the first caller's thread becomes the one on which every posted
// task runs.
void ensure_queue() {
  if (g_queue_window) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = queue_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"StandinEngineQueue";
  RegisterClassW(&wc);
  // A message-only window: it is not shown, takes no part in enumerations of top-level windows and
  // gets no broadcasts, so it stays out of what the scenario logs about the host's windows.
  g_queue_window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// Runs `task` later on this (the UI) thread, from the host's message loop.
void post(std::function<void()> task) {
  // Stored first and announced second, so that the message finds its task. The caller carries on
  // before the task runs, which is how completions reach the host after the call that asked for
  // them has returned.
  g_tasks.push_back(std::move(task));
  PostMessageW(g_queue_window, WM_APP, 0, 0);
}

void post_after(unsigned ms, std::function<void()> task) {
  // Zero goes through the ordinary queue and keeps its place behind tasks already posted. A timer
  // would not do that, because Windows produces WM_TIMER only when no other messages are waiting.
  if (ms == 0) return post(std::move(task));
  UINT_PTR id = g_next_timer++;
  g_timers[id] = std::move(task);
  SetTimer(g_queue_window, id, ms, nullptr);
}

// ---------------------------------------------------------------- the scenario

json g_scenario = json::object();

// Whatever goes wrong here is logged and leaves an empty object behind, so that every later lookup
// falls back to its default: environments and controllers are created successfully and there are
// no steps to run.
void load_scenario() {
  if (g_folder.empty()) g_folder = own_folder();
  FILE* f = _wfopen((g_folder + L"\\scenario.json").c_str(), L"rb");
  if (f == nullptr) {
    log_event("scenario", {{"error", "no scenario.json beside the DLL"}});
    return;
  }
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  // With exceptions turned off, a syntax error comes back as a discarded value. It is swapped for
  // an empty object below because find and value need an object to work on.
  g_scenario = json::parse(text, nullptr, false);
  if (g_scenario.is_discarded()) {
    log_event("scenario", {{"error", "scenario.json does not parse"}});
    g_scenario = json::object();
  }
}

// Accepts a number or a string. The number is read as long long since a failure code written in
// decimal, such as 2147500037 for 0x80004005, doesn't fit a signed 32-bit integer; the cast then
// turns it into the negative HRESULT. Values of other kinds count as success.
HRESULT hresult_of(const json& v) {
  if (v.is_number_integer()) return static_cast<HRESULT>(v.get<long long>());
  // Base 0 lets the text decide: "0x80004005" is read as hexadecimal, digits alone as decimal, and
  // a leading 0 as octal. Text that doesn't begin with a number makes std::stoul throw.
  if (v.is_string()) return static_cast<HRESULT>(std::stoul(v.get<std::string>(), nullptr, 0));
  return S_OK;
}

// The n-th entry (0-based) of a list of HRESULTs in the scenario; the last
// entry repeats, an absent list means success.
HRESULT nth_result(const char* key, int n) {
  // With ["0x80004005", 0] the first attempt (n = 0) fails, the second succeeds, and a sixth (n =
  // 5) is clamped to index 1 and succeeds too. A single value in place of the list applies to
  // every attempt. The test for an empty list comes before size() - 1, which would otherwise wrap.
  auto it = g_scenario.find(key);
  if (it == g_scenario.end()) return S_OK;
  if (!it->is_array()) return hresult_of(*it);
  if (it->empty()) return S_OK;
  return hresult_of((*it)[std::min<std::size_t>(static_cast<std::size_t>(n), it->size() - 1)]);
}

// What the scenario has a method answer instead of success ("fail":
// {"<Interface>::<Method>": "<HRESULT>"}); S_OK when it names none.
HRESULT failure_of(const char* call) {
  // Naming a method under "fail" has an effect only where its implementation asks here:
  // get_Settings, AddScriptToExecuteOnDocumentCreated and AddWebResourceRequestedFilter of
  // ICoreWebView2. A method added to that set has to call this itself.
  auto fail = g_scenario.find("fail");
  if (fail == g_scenario.end() || !fail->is_object() || !fail->contains(call)) return S_OK;
  return hresult_of((*fail)[call]);
}

// ---------------------------------------------------------------- objects

// Every object starts with its interface (the vtable pointer), then a count.
template <typename I>
struct Base {
  // Must stay the first member. The host holds the address of iface and calls through it, and
  // self_of turns that same address back into the object.
  I iface;
  // The one reference a new object starts with belongs to its maker. It is either handed to the
  // host with the pointer or released once the host has taken its own.
  ULONG refs = 1;
};

// An unchecked cast from the interface pointer to the object around it. It holds because Base is
// the first base and iface its first member. A virtual function in a derived struct would put a
// hidden pointer in front and break every call that comes in from the host.
template <typename T>
T* self_of(void* iface) {
  return reinterpret_cast<T*>(iface);
}

// Fills the three IUnknown slots. The slots are plain function pointers, so the lambdas can't
// capture; the id and name are kept in statics instead, one pair per combination of template
// arguments. They are set by the first call, so each such combination must stand for one
// interface.
template <typename T, typename I, typename V>
void set_unknown(V& v, const GUID& iid, const char* name) {
  static GUID own = iid;
  static const char* own_name = name;
  v.QueryInterface = [](I* self, REFIID riid, void** out) -> HRESULT {
    if (out == nullptr) return E_POINTER;
    // By default an object answers for IUnknown and one interface of its own. Objects that answer
    // for several versions replace this slot after set_unknown has run, and keep the AddRef and
    // Release set here.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, own)) {
      ++self_of<Base<I>>(self)->refs;
      *out = self;
      return S_OK;
    }
    *out = nullptr;
    // Only a refusal is logged. It shows which newer interface the host probed for, while
    // successful queries would merely add noise.
    log_call(std::string(own_name) + "::QueryInterface", {{"iid", guid_text(riid)}, {"result", "E_NOINTERFACE"}});
    return E_NOINTERFACE;
  };
  v.AddRef = [](I* self) -> ULONG { return ++self_of<Base<I>>(self)->refs; };
  // Objects stay for the life of the process; a count below zero is the
  // host releasing what it does not own.
  v.Release = [](I* self) -> ULONG {
    // The count is unsigned, so releasing at zero would wrap to a huge number. That case is logged
    // and answered with 0 instead. Reaching zero deletes nothing, which is why tasks and lambdas
    // elsewhere can keep plain pointers to these objects.
    auto* b = self_of<Base<I>>(self);
    if (b->refs == 0) {
      log_call(std::string(own_name) + "::Release", {{"error", "released more often than referenced"}});
      return 0;
    }
    return --b->refs;
  };
}

// Tolerates null so that callers can pass an optional object straight through.
template <typename I>
void add_ref(I* p) {
  if (p) p->lpVtbl->AddRef(p);
}

// Handlers the host registered, per event, with their tokens (unique across
// the run). Every handler ever registered is kept too, referenced: an event
// already on its way when the host removed its handler still reaches it.
struct Registrations {
  // The handlers registered now, in the order they were added. Removing one takes it out of this
  // list but not out of the one below.
  std::map<std::string, std::vector<std::pair<std::int64_t, IUnknown*>>> by_event;
  // Grows only: add appends and remove leaves it alone. raise_stale reads it.
  std::map<std::string, std::vector<IUnknown*>> ever;
  // Static, so web views, controllers, environments and downloads all draw from one sequence. It
  // begins at 1, so no handler gets the token 0 that a zeroed token variable holds.
  static inline std::int64_t next = 1;

  template <typename H>
  HRESULT add(const std::string& owner, const char* event, H* handler, EventRegistrationToken* token) {
    // Refused before anything is logged, counted or referenced, so a bad registration leaves no
    // trace in the log.
    if (handler == nullptr || token == nullptr) return E_POINTER;
    // One reference covers both lists. It is not given back on removal, because the handler stays
    // in the second list and may still be invoked from there.
    add_ref(handler);
    token->value = next++;
    log_call(owner + "::add_" + event, {{"token", token->value}});
    // IUnknown is just the common type for storage. raise casts back to the handler type its
    // caller names, so the event's name and the handler type must agree between the registration
    // and the raise.
    by_event[event].emplace_back(token->value, reinterpret_cast<IUnknown*>(handler));
    ever[event].push_back(reinterpret_cast<IUnknown*>(handler));
    return S_OK;
  }
  HRESULT remove(const std::string& owner, const char* event, EventRegistrationToken token) {
    auto& list = by_event[event];
    // Tokens are unique, so this removes one entry or none. Removing an unknown token, or the same
    // one twice, still returns S_OK to the host; the "registered" field in the log is what shows
    // it.
    const auto removed = std::erase_if(list, [&](const auto& e) { return e.first == token.value; });
    log_call(owner + "::remove_" + event, {{"token", token.value}, {"registered", removed == 1}});
    return S_OK;
  }
  // What a handler removed a moment ago still gets: the event in flight.
  template <typename H, typename S, typename A>
  int raise_stale(const char* event, S* sender, A* args) {
    // Works on a copy, since a handler may register another while the loop runs and so make the
    // stored vector reallocate. An event nobody registered for gives an empty list and a result of
    // 0.
    auto list = ever[event];
    for (IUnknown* unknown : list) {
      auto* h = reinterpret_cast<H*>(unknown);
      h->lpVtbl->Invoke(h, sender, args);
    }
    return static_cast<int>(list.size());
  }
  // Calls the handlers one after another on this thread and returns how many there were; what they
  // return is not looked at. By the time this returns, a handler's answers are in the args object.
  // As the list is a copy, a handler that an earlier one removes during the same event is still
  // called.
  template <typename H, typename S, typename A>
  int raise(const char* event, S* sender, A* args) {
    auto list = by_event[event];  // a handler may unregister itself
    for (auto& [token, unknown] : list) {
      auto* h = reinterpret_cast<H*>(unknown);
      h->lpVtbl->Invoke(h, sender, args);
    }
    return static_cast<int>(list.size());
  }
};

// ---- plain value objects handed to the host's handlers

struct Deferral : Base<ICoreWebView2Deferral> {
  // Run from the queue after the host has completed the deferral. It may be empty.
  std::function<void()> on_complete;
  // Set by the first Complete. Callers also read it to find out whether the host completed the
  // deferral while its event handler was still running.
  bool completed = false;
};

Deferral* make_deferral(std::function<void()> on_complete) {
  static const ICoreWebView2DeferralVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2Deferral();
    set_unknown<Deferral, ICoreWebView2Deferral>(v, IID_ICoreWebView2Deferral, "ICoreWebView2Deferral");
    v.Complete = [](ICoreWebView2Deferral* s) -> HRESULT {
      auto* d = self_of<Deferral>(s);
      log_call("ICoreWebView2Deferral::Complete");
      // Completing twice is an error, and the callback is not run again. The call is logged before
      // this test, so the second attempt shows up in the log.
      if (d->completed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
      d->completed = true;
      // Posted, not called, so the host's Complete returns before the engine reacts. Callers of
      // GetDeferral rely on this: a deferral completed inside the event handler still leaves them
      // time to set their callback after the event has been raised.
      if (d->on_complete) post(d->on_complete);
      return S_OK;
    };
    return v;
  }();
  auto* d = new Deferral{};
  d->iface.lpVtbl = &vt;
  d->on_complete = std::move(on_complete);
  return d;
}

struct HeaderList {
  std::vector<std::pair<std::wstring, std::wstring>> items;
  // Names are compared without regard to case, as HTTP header names are, and the first match wins.
  // A null name matches nothing. The pointer returned points into the list, so it is good only
  // until the list changes.
  const std::wstring* find(LPCWSTR name) const {
    for (const auto& [n, v] : items) {
      if (name && _wcsicmp(n.c_str(), name) == 0) return &v;
    }
    return nullptr;
  }
};

struct RequestHeaders : Base<ICoreWebView2HttpRequestHeaders> {
  HeaderList list;
};

RequestHeaders* make_request_headers() {
  static const ICoreWebView2HttpRequestHeadersVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2HttpRequestHeaders();
    set_unknown<RequestHeaders, ICoreWebView2HttpRequestHeaders>(v, IID_ICoreWebView2HttpRequestHeaders,
                                                                 "ICoreWebView2HttpRequestHeaders");
    v.GetHeader = [](ICoreWebView2HttpRequestHeaders* s, LPCWSTR name, LPWSTR* value) -> HRESULT {
      log_call("ICoreWebView2HttpRequestHeaders::GetHeader", {{"name", utf8(name)}});
      const std::wstring* found = self_of<RequestHeaders>(s)->list.find(name);
      // A missing header is an error here, while Contains answers the same question with FALSE and
      // S_OK.
      if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
      return co_string(*found, value);
    };
    v.Contains = [](ICoreWebView2HttpRequestHeaders* s, LPCWSTR name, BOOL* value) -> HRESULT {
      log_call("ICoreWebView2HttpRequestHeaders::Contains", {{"name", utf8(name)}});
      if (!value) return E_POINTER;
      *value = self_of<RequestHeaders>(s)->list.find(name) != nullptr;
      return S_OK;
    };
    v.SetHeader = [](ICoreWebView2HttpRequestHeaders* s, LPCWSTR name, LPCWSTR value) -> HRESULT {
      log_call("ICoreWebView2HttpRequestHeaders::SetHeader", {{"name", utf8(name)}, {"value", utf8(value)}});
      self_of<RequestHeaders>(s)->list.items.emplace_back(name ? name : L"", value ? value : L"");
      return S_OK;
    };
    return v;
  }();
  auto* h = new RequestHeaders{};
  h->iface.lpVtbl = &vt;
  // The one header a request carries at the start. Asking for another gives ERROR_NOT_FOUND until
  // the host sets it.
  h->list.items = {{L"Accept", L"text/html,*/*"}};
  return h;
}

struct Request : Base<ICoreWebView2WebResourceRequest> {
  std::wstring uri;
  std::wstring method = L"GET";
  // Each request gets a header object of its own when it is constructed, so get_Headers has
  // nothing to create and returns the same object every time.
  RequestHeaders* headers = make_request_headers();
};

Request* make_request(const std::wstring& uri) {
  static const ICoreWebView2WebResourceRequestVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2WebResourceRequest();
    set_unknown<Request, ICoreWebView2WebResourceRequest>(v, IID_ICoreWebView2WebResourceRequest,
                                                          "ICoreWebView2WebResourceRequest");
    v.get_Uri = [](ICoreWebView2WebResourceRequest* s, LPWSTR* uri) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequest::get_Uri");
      return co_string(self_of<Request>(s)->uri, uri);
    };
    v.get_Method = [](ICoreWebView2WebResourceRequest* s, LPWSTR* method) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequest::get_Method");
      return co_string(self_of<Request>(s)->method, method);
    };
    v.get_Content = [](ICoreWebView2WebResourceRequest*, IStream** content) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequest::get_Content");
      // Requests here carry no body. That is reported as success with a null stream, so a host has
      // to test the pointer as well as the result.
      if (!content) return E_POINTER;
      *content = nullptr;
      return S_OK;
    };
    v.get_Headers = [](ICoreWebView2WebResourceRequest* s, ICoreWebView2HttpRequestHeaders** headers) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequest::get_Headers");
      if (!headers) return E_POINTER;
      auto* h = self_of<Request>(s)->headers;
      // The usual COM rule for an interface handed out: the caller receives a reference of its own
      // and releases it. Without this the host's Release would eat into the count the request
      // itself relies on.
      add_ref(&h->iface);
      *headers = &h->iface;
      return S_OK;
    };
    return v;
  }();
  auto* r = new Request{};
  r->iface.lpVtbl = &vt;
  r->uri = uri;
  return r;
}

struct Response : Base<ICoreWebView2WebResourceResponse> {
  // The stream the host supplied, held by a reference taken in make_response. It may be null, for
  // a response without a body.
  IStream* content = nullptr;
  int status = 0;
  std::wstring reason;
  std::wstring headers;
};

// The stream gets an extra reference because the host may release its own as soon as the response
// has been made, long before navigate reads the body. Null texts are stored as empty ones, so
// later code needn't test for them.
Response* make_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers) {
  static const ICoreWebView2WebResourceResponseVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2WebResourceResponse();
    set_unknown<Response, ICoreWebView2WebResourceResponse>(v, IID_ICoreWebView2WebResourceResponse,
                                                            "ICoreWebView2WebResourceResponse");
    v.get_Content = [](ICoreWebView2WebResourceResponse* s, IStream** content) -> HRESULT {
      log_call("ICoreWebView2WebResourceResponse::get_Content");
      if (!content) return E_POINTER;
      *content = self_of<Response>(s)->content;
      if (*content) (*content)->AddRef();
      return S_OK;
    };
    v.put_Content = [](ICoreWebView2WebResourceResponse* s, IStream* content) -> HRESULT {
      log_call("ICoreWebView2WebResourceResponse::put_Content");
      if (content) content->AddRef();
      self_of<Response>(s)->content = content;
      return S_OK;
    };
    v.get_StatusCode = [](ICoreWebView2WebResourceResponse* s, int* status) -> HRESULT {
      log_call("ICoreWebView2WebResourceResponse::get_StatusCode");
      if (!status) return E_POINTER;
      *status = self_of<Response>(s)->status;
      return S_OK;
    };
    v.put_StatusCode = [](ICoreWebView2WebResourceResponse* s, int status) -> HRESULT {
      log_call("ICoreWebView2WebResourceResponse::put_StatusCode", {{"status", status}});
      self_of<Response>(s)->status = status;
      return S_OK;
    };
    v.get_ReasonPhrase = [](ICoreWebView2WebResourceResponse* s, LPWSTR* reason) -> HRESULT {
      log_call("ICoreWebView2WebResourceResponse::get_ReasonPhrase");
      return co_string(self_of<Response>(s)->reason, reason);
    };
    v.put_ReasonPhrase = [](ICoreWebView2WebResourceResponse* s, LPCWSTR reason) -> HRESULT {
      log_call("ICoreWebView2WebResourceResponse::put_ReasonPhrase", {{"reason", utf8(reason)}});
      self_of<Response>(s)->reason = reason ? reason : L"";
      return S_OK;
    };
    return v;
  }();
  auto* r = new Response{};
  r->iface.lpVtbl = &vt;
  r->content = content;
  if (content) content->AddRef();
  r->status = status;
  r->reason = reason ? reason : L"";
  r->headers = headers ? headers : L"";
  return r;
}

// The whole content of a response stream, as the engine reads it.
std::string read_all(IStream* stream) {
  // Reads from wherever the stream stands, without rewinding. Reading the same stream a second
  // time therefore yields nothing, and a host that has just written to a stream must set it back
  // to the start before handing it over.
  std::string out;
  if (stream == nullptr) return out;
  char buf[8192];
  while (true) {
    ULONG got = 0;
    HRESULT hr = stream->Read(buf, sizeof buf, &got);
    // Appended before the result is examined, so that bytes delivered together with a failure or
    // an end-of-stream code are kept. The loop ends on a failure or on a read that brings nothing.
    out.append(buf, got);
    if (FAILED(hr) || got == 0) break;
  }
  return out;
}

struct ResourceArgs : Base<ICoreWebView2WebResourceRequestedEventArgs> {
  Request* request = nullptr;
  // The host's answer, null until put_Response. It is read when the handlers have returned, or
  // when the deferral completes if one was taken.
  Response* response = nullptr;
  Deferral* deferral = nullptr;
  // What to do once the host has completed its deferral. navigate sets it before raising the
  // event.
  std::function<void()> on_deferral_complete;
};

ResourceArgs* make_resource_args(Request* request) {
  static const ICoreWebView2WebResourceRequestedEventArgsVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2WebResourceRequestedEventArgs();
    set_unknown<ResourceArgs, ICoreWebView2WebResourceRequestedEventArgs>(
        v, IID_ICoreWebView2WebResourceRequestedEventArgs, "ICoreWebView2WebResourceRequestedEventArgs");
    v.get_Request = [](ICoreWebView2WebResourceRequestedEventArgs* s, ICoreWebView2WebResourceRequest** out) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
      if (!out) return E_POINTER;
      auto* r = self_of<ResourceArgs>(s)->request;
      add_ref(&r->iface);
      *out = &r->iface;
      return S_OK;
    };
    v.get_Response = [](ICoreWebView2WebResourceRequestedEventArgs* s,
                        ICoreWebView2WebResourceResponse** out) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
      if (!out) return E_POINTER;
      auto* r = self_of<ResourceArgs>(s)->response;
      *out = r ? &r->iface : nullptr;
      // No answer so far is reported as S_OK with a null pointer, not as an error.
      if (r) add_ref(&r->iface);
      return S_OK;
    };
    v.put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* s, ICoreWebView2WebResourceResponse* r) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
      if (r) add_ref(r);
      // Only responses made by this engine's environment are accepted.
      self_of<ResourceArgs>(s)->response = reinterpret_cast<Response*>(r);
      return S_OK;
    };
    v.GetDeferral = [](ICoreWebView2WebResourceRequestedEventArgs* s, ICoreWebView2Deferral** out) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequestedEventArgs::GetDeferral");
      if (!out) return E_POINTER;
      auto* a = self_of<ResourceArgs>(s);
      // One deferral per event: asking again returns the same object with another reference, so a
      // single Complete settles it. The lambda looks at on_deferral_complete when it runs, not
      // when it is made. It captures a plain pointer, which stays good because the args object is
      // not freed.
      if (!a->deferral) a->deferral = make_deferral([a] { if (a->on_deferral_complete) a->on_deferral_complete(); });
      add_ref(&a->deferral->iface);
      *out = &a->deferral->iface;
      return S_OK;
    };
    v.get_ResourceContext = [](ICoreWebView2WebResourceRequestedEventArgs*,
                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) -> HRESULT {
      log_call("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext");
      if (!context) return E_POINTER;
      *context = 1;  // a document
      return S_OK;
    };
    return v;
  }();
  auto* a = new ResourceArgs{};
  a->iface.lpVtbl = &vt;
  a->request = request;
  return a;
}

struct NavigationStartingArgs : Base<ICoreWebView2NavigationStartingEventArgs> {
  std::wstring uri;
  BOOL user_initiated = FALSE;
  BOOL redirected = FALSE;
  // Written by the host through put_Cancel and read by navigate straight after the handlers
  // return. A value set later, from a posted task for instance, comes too late to stop the
  // navigation.
  BOOL cancel = FALSE;
  UINT64 id = 0;
};

// The id is the caller's, so that both starts of a redirected navigation and its completion carry
// the same one and the host can match them up.
NavigationStartingArgs* make_starting_args(const std::wstring& uri, bool user_initiated, UINT64 id,
                                           bool redirected = false) {
  static const ICoreWebView2NavigationStartingEventArgsVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2NavigationStartingEventArgs();
    set_unknown<NavigationStartingArgs, ICoreWebView2NavigationStartingEventArgs>(
        v, IID_ICoreWebView2NavigationStartingEventArgs, "ICoreWebView2NavigationStartingEventArgs");
    v.get_Uri = [](ICoreWebView2NavigationStartingEventArgs* s, LPWSTR* uri) -> HRESULT {
      log_call("ICoreWebView2NavigationStartingEventArgs::get_Uri");
      return co_string(self_of<NavigationStartingArgs>(s)->uri, uri);
    };
    v.get_IsUserInitiated = [](ICoreWebView2NavigationStartingEventArgs* s, BOOL* out) -> HRESULT {
      log_call("ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated");
      if (!out) return E_POINTER;
      *out = self_of<NavigationStartingArgs>(s)->user_initiated;
      return S_OK;
    };
    v.get_IsRedirected = [](ICoreWebView2NavigationStartingEventArgs* s, BOOL* out) -> HRESULT {
      log_call("ICoreWebView2NavigationStartingEventArgs::get_IsRedirected");
      if (!out) return E_POINTER;
      *out = self_of<NavigationStartingArgs>(s)->redirected;
      return S_OK;
    };
    v.get_Cancel = [](ICoreWebView2NavigationStartingEventArgs* s, BOOL* out) -> HRESULT {
      log_call("ICoreWebView2NavigationStartingEventArgs::get_Cancel");
      if (!out) return E_POINTER;
      *out = self_of<NavigationStartingArgs>(s)->cancel;
      return S_OK;
    };
    v.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs* s, BOOL cancel) -> HRESULT {
      log_call("ICoreWebView2NavigationStartingEventArgs::put_Cancel", {{"cancel", cancel != FALSE}});
      // Merely stored; the navigation itself is stopped in navigate. When several handlers set it,
      // the last value counts.
      self_of<NavigationStartingArgs>(s)->cancel = cancel;
      return S_OK;
    };
    v.get_NavigationId = [](ICoreWebView2NavigationStartingEventArgs* s, UINT64* out) -> HRESULT {
      log_call("ICoreWebView2NavigationStartingEventArgs::get_NavigationId");
      if (!out) return E_POINTER;
      *out = self_of<NavigationStartingArgs>(s)->id;
      return S_OK;
    };
    return v;
  }();
  auto* a = new NavigationStartingArgs{};
  a->iface.lpVtbl = &vt;
  a->uri = uri;
  a->user_initiated = user_initiated;
  a->redirected = redirected;
  a->id = id;
  return a;
}

struct NavigationCompletedArgs : Base<ICoreWebView2NavigationCompletedEventArgs> {
  BOOL success = TRUE;
  // Reported alongside success, not derived from it. A failed navigation can carry 0, as navigate
  // does for a redirect to an address that is neither http nor https.
  COREWEBVIEW2_WEB_ERROR_STATUS status = 0;
  UINT64 id = 0;
};

NavigationCompletedArgs* make_completed_args(bool success, int status, UINT64 id) {
  static const ICoreWebView2NavigationCompletedEventArgsVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2NavigationCompletedEventArgs();
    set_unknown<NavigationCompletedArgs, ICoreWebView2NavigationCompletedEventArgs>(
        v, IID_ICoreWebView2NavigationCompletedEventArgs, "ICoreWebView2NavigationCompletedEventArgs");
    v.get_IsSuccess = [](ICoreWebView2NavigationCompletedEventArgs* s, BOOL* out) -> HRESULT {
      log_call("ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess");
      if (!out) return E_POINTER;
      *out = self_of<NavigationCompletedArgs>(s)->success;
      return S_OK;
    };
    v.get_WebErrorStatus = [](ICoreWebView2NavigationCompletedEventArgs* s,
                              COREWEBVIEW2_WEB_ERROR_STATUS* out) -> HRESULT {
      log_call("ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus");
      if (!out) return E_POINTER;
      *out = self_of<NavigationCompletedArgs>(s)->status;
      return S_OK;
    };
    v.get_NavigationId = [](ICoreWebView2NavigationCompletedEventArgs* s, UINT64* out) -> HRESULT {
      log_call("ICoreWebView2NavigationCompletedEventArgs::get_NavigationId");
      if (!out) return E_POINTER;
      *out = self_of<NavigationCompletedArgs>(s)->id;
      return S_OK;
    };
    return v;
  }();
  auto* a = new NavigationCompletedArgs{};
  a->iface.lpVtbl = &vt;
  a->success = success ? TRUE : FALSE;
  a->status = status;
  a->id = id;
  return a;
}

struct MessageArgs : Base<ICoreWebView2WebMessageReceivedEventArgs> {
  std::wstring source;
  std::wstring as_json;
  // Whether the page posted a string. It decides which of the two text getters works: the JSON
  // form is there in either case, the string form only when this is true.
  bool is_string = false;
  std::wstring as_string;
};

MessageArgs* make_message_args() {
  static const ICoreWebView2WebMessageReceivedEventArgsVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2WebMessageReceivedEventArgs();
    set_unknown<MessageArgs, ICoreWebView2WebMessageReceivedEventArgs>(
        v, IID_ICoreWebView2WebMessageReceivedEventArgs, "ICoreWebView2WebMessageReceivedEventArgs");
    v.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs* s, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2WebMessageReceivedEventArgs::get_Source");
      return co_string(self_of<MessageArgs>(s)->source, out);
    };
    v.get_WebMessageAsJson = [](ICoreWebView2WebMessageReceivedEventArgs* s, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson");
      return co_string(self_of<MessageArgs>(s)->as_json, out);
    };
    v.TryGetWebMessageAsString = [](ICoreWebView2WebMessageReceivedEventArgs* s, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
      auto* a = self_of<MessageArgs>(s);
      // A message that isn't a string makes the call fail with the out pointer cleared, so the
      // host has to go by the result and not treat the null as an empty message.
      if (!a->is_string) {
        if (out) *out = nullptr;
        return E_INVALIDARG;
      }
      return co_string(a->as_string, out);
    };
    return v;
  }();
  auto* a = new MessageArgs{};
  a->iface.lpVtbl = &vt;
  return a;
}

// Requests for new windows deferred and not yet completed: web views made
// meanwhile are theirs.
int g_open_deferrals = 0;

// What window.open's third argument asked for.
struct Features : Base<ICoreWebView2WindowFeatures> {
  // The two has_ flags say whether the numbers below were asked for. They are needed because an
  // absent number also reads as 0, which is a valid position.
  BOOL has_position = FALSE, has_size = FALSE, popup = FALSE;
  UINT32 left = 0, top = 0, width = 0, height = 0;
};

// Generates one getter. The method's name is also pasted into the log entry, so the log shows the
// exact call, and `value` names the field of Features that is returned.
#define STANDIN_FEATURE(Method, Type, value)                                \
  v.Method = [](ICoreWebView2WindowFeatures* s, Type* out) -> HRESULT {      \
    log_call("ICoreWebView2WindowFeatures::" #Method);                      \
    if (!out) return E_POINTER;                                             \
    *out = self_of<Features>(s)->value;                                     \
    return S_OK;                                                            \
  };

// A step's "features": {"left", "top", "width", "height"} (any of them, in
// pairs, as the runtime reports them), "popup" (the bars' one bit; true when
// any is given).
Features* make_features(const json& step) {
  static const ICoreWebView2WindowFeaturesVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2WindowFeatures();
    set_unknown<Features, ICoreWebView2WindowFeatures>(v, IID_ICoreWebView2WindowFeatures,
                                                      "ICoreWebView2WindowFeatures");
    STANDIN_FEATURE(get_HasPosition, BOOL, has_position)
    STANDIN_FEATURE(get_HasSize, BOOL, has_size)
    STANDIN_FEATURE(get_Left, UINT32, left)
    STANDIN_FEATURE(get_Top, UINT32, top)
    STANDIN_FEATURE(get_Width, UINT32, width)
    STANDIN_FEATURE(get_Height, UINT32, height)
    // All four bars false for a popup, true otherwise (runtime 98 and later).
    v.get_ShouldDisplayMenuBar = v.get_ShouldDisplayStatus = v.get_ShouldDisplayToolbar =
        v.get_ShouldDisplayScrollBars = [](ICoreWebView2WindowFeatures* s, BOOL* out) -> HRESULT {
      // One function serves all four slots, hence the star in the logged name: the log shows that
      // a bar was asked about, but not which.
      log_call("ICoreWebView2WindowFeatures::get_ShouldDisplay*");
      if (!out) return E_POINTER;
      *out = !self_of<Features>(s)->popup;
      return S_OK;
    };
    return v;
  }();
  auto* f = new Features{};
  f->iface.lpVtbl = &vt;
  const json features = step.value("features", json::object());
  // A pair counts only when both halves are given. With {"width": 400, "height": 300} has_size is
  // TRUE and has_position FALSE; popup defaults to TRUE as the object isn't empty, so the four bar
  // getters answer FALSE. With "left" alone has_position stays FALSE, though get_Left still
  // returns the number.
  f->has_position = features.contains("left") && features.contains("top");
  f->has_size = features.contains("width") && features.contains("height");
  f->left = features.value("left", 0u);
  f->top = features.value("top", 0u);
  f->width = features.value("width", 0u);
  f->height = features.value("height", 0u);
  f->popup = features.value("popup", !features.empty());
  return f;
}

// The frame a request came from.
struct FrameInfo : Base<ICoreWebView2FrameInfo> {
  // Only source is filled in by make_frame_info, so get_Name answers with an empty string.
  std::wstring name, source;
};

FrameInfo* make_frame_info(const std::wstring& source) {
  static const ICoreWebView2FrameInfoVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2FrameInfo();
    set_unknown<FrameInfo, ICoreWebView2FrameInfo>(v, IID_ICoreWebView2FrameInfo, "ICoreWebView2FrameInfo");
    v.get_Name = [](ICoreWebView2FrameInfo* s, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2FrameInfo::get_Name");
      return co_string(self_of<FrameInfo>(s)->name, out);
    };
    v.get_Source = [](ICoreWebView2FrameInfo* s, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2FrameInfo::get_Source");
      return co_string(self_of<FrameInfo>(s)->source, out);
    };
    return v;
  }();
  auto* f = new FrameInfo{};
  f->iface.lpVtbl = &vt;
  f->source = source;
  return f;
}

// The arguments of a request for a new window, in their latest version (its
// first slots are the first version's, so the one object answers all three).
struct NewWindowArgs : Base<ICoreWebView2NewWindowRequestedEventArgs3> {
  std::wstring uri;
  std::wstring name;
  BOOL handled = FALSE;
  BOOL user_initiated = TRUE;
  // The web view the host supplies through put_NewWindow, held by a reference. Null after the
  // event means the host supplied none, and new_window then goes by handled to say whether the
  // runtime would open a window itself.
  ICoreWebView2* new_window = nullptr;
  Features* features = nullptr;
  FrameInfo* source_frame = nullptr;  // none: an older runtime, without the later versions
  // Null until the host asks for it. That is how the raising code tells an answer given at once
  // from one still to come.
  Deferral* deferral = nullptr;
  std::function<void()> then;  // once the deferral completes
  // Handlers are declared to take the first version of the args. The cast works because the latest
  // version's table begins with the first version's slots, so both views of the object share one
  // address.
  ICoreWebView2NewWindowRequestedEventArgs* first() {
    return reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(&iface);
  }
};

using NewWindowArgsI = ICoreWebView2NewWindowRequestedEventArgs3;

// The part of the table that carries the host's answer back: the supplied view and the handled
// flag. The second function below adds the deferral and what describes the request.
void set_new_window_answers(ICoreWebView2NewWindowRequestedEventArgs3Vtbl& v) {
  v.get_Uri = [](NewWindowArgsI* s, LPWSTR* out) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs::get_Uri");
    return co_string(self_of<NewWindowArgs>(s)->uri, out);
  };
  v.put_NewWindow = [](NewWindowArgsI* s, ICoreWebView2* w) -> HRESULT {
    auto* a = self_of<NewWindowArgs>(s);
    // Logged ahead of the check, so a refused second attempt is recorded with "again" set to true.
    log_call("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow",
             {{"null", w == nullptr}, {"again", a->new_window != nullptr}});
    if (a->new_window != nullptr) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);  // once only
    // A null stored here leaves the field as it was, so a host that first puts null and then a
    // real web view is still accepted.
    a->new_window = w;
    if (w) add_ref(w);
    return S_OK;
  };
  v.get_NewWindow = [](NewWindowArgsI* s, ICoreWebView2** out) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs::get_NewWindow");
    if (!out) return E_POINTER;
    *out = self_of<NewWindowArgs>(s)->new_window;
    if (*out) add_ref(*out);
    return S_OK;
  };
  v.put_Handled = [](NewWindowArgsI* s, BOOL handled) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs::put_Handled", {{"handled", handled != FALSE}});
    self_of<NewWindowArgs>(s)->handled = handled;
    return S_OK;
  };
  v.get_Handled = [](NewWindowArgsI* s, BOOL* out) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs::get_Handled");
    if (!out) return E_POINTER;
    *out = self_of<NewWindowArgs>(s)->handled;
    return S_OK;
  };
  v.get_IsUserInitiated = [](NewWindowArgsI* s, BOOL* out) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated");
    if (!out) return E_POINTER;
    *out = self_of<NewWindowArgs>(s)->user_initiated;
    return S_OK;
  };
}

void set_new_window_extras(ICoreWebView2NewWindowRequestedEventArgs3Vtbl& v) {
  v.GetDeferral = [](NewWindowArgsI* s, ICoreWebView2Deferral** out) -> HRESULT {
    auto* a = self_of<NewWindowArgs>(s);
    log_call("ICoreWebView2NewWindowRequestedEventArgs::GetDeferral", {{"uri", utf8(a->uri.c_str())}});
    if (!out) return E_POINTER;
    // The counter goes up only when the deferral is first made, so asking twice counts once. It
    // goes down in the task that Complete posts, not within Complete, so a web view whose creation
    // was queued ahead of that task still counts as made for the request.
    if (a->deferral == nullptr) {
      ++g_open_deferrals;
      a->deferral = make_deferral([a] {
        --g_open_deferrals;
        log_event("new_window_deferral_completed",
                  {{"uri", utf8(a->uri.c_str())}, {"new_window", a->new_window != nullptr}, {"handled", a->handled != FALSE}});
        // Looked up at this moment because the raising code sets it after the handlers have
        // returned. An empty one means nobody is waiting for the outcome.
        if (a->then) a->then();
      });
    }
    add_ref(&a->deferral->iface);
    *out = &a->deferral->iface;
    return S_OK;
  };
  v.get_WindowFeatures = [](NewWindowArgsI* s, ICoreWebView2WindowFeatures** out) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs::get_WindowFeatures");
    if (!out) return E_POINTER;
    auto* f = self_of<NewWindowArgs>(s)->features;
    add_ref(&f->iface);
    *out = &f->iface;
    return S_OK;
  };
  v.get_Name = [](NewWindowArgsI* s, LPWSTR* out) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs2::get_Name");
    return co_string(self_of<NewWindowArgs>(s)->name, out);
  };
  v.get_OriginalSourceFrameInfo = [](NewWindowArgsI* s, ICoreWebView2FrameInfo** out) -> HRESULT {
    log_call("ICoreWebView2NewWindowRequestedEventArgs3::get_OriginalSourceFrameInfo");
    if (!out) return E_POINTER;
    auto* f = self_of<NewWindowArgs>(s)->source_frame;
    if (f) add_ref(&f->iface);
    *out = f ? &f->iface : nullptr;
    // Without a frame the out pointer is cleared and the call fails. A host that asked for the
    // third version through QueryInterface doesn't get this far, as that query is refused for the
    // same object.
    return f ? S_OK : E_NOINTERFACE;
  };
}

// A step's request: "uri", "user_initiated", "features", "name" and
// "source_frame" (the requesting frame's address; without it the arguments
// answer only their first version, as an older runtime's do).
NewWindowArgs* make_new_window_args(const json& step = json::object()) {
  static const ICoreWebView2NewWindowRequestedEventArgs3Vtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2NewWindowRequestedEventArgs3();
    set_unknown<NewWindowArgs, NewWindowArgsI>(v, IID_ICoreWebView2NewWindowRequestedEventArgs,
                                               "ICoreWebView2NewWindowRequestedEventArgs");
    // Replaces the slot set_unknown has just filled, because the answer depends on the object: the
    // later versions are granted only if this request has a source frame. One shared table can
    // thus play both a current runtime and an older one.
    v.QueryInterface = [](NewWindowArgsI* s, REFIID riid, void** out) -> HRESULT {
      if (out == nullptr) return E_POINTER;
      const bool later = IsEqualGUID(riid, IID_ICoreWebView2NewWindowRequestedEventArgs2) ||
                         IsEqualGUID(riid, IID_ICoreWebView2NewWindowRequestedEventArgs3);
      auto* a = self_of<NewWindowArgs>(s);
      if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_ICoreWebView2NewWindowRequestedEventArgs) ||
          (later && a->source_frame)) {
        ++a->refs;
        *out = s;
        return S_OK;
      }
      *out = nullptr;
      log_call("ICoreWebView2NewWindowRequestedEventArgs::QueryInterface",
               {{"iid", guid_text(riid)}, {"result", "E_NOINTERFACE"}});
      return E_NOINTERFACE;
    };
    set_new_window_answers(v);
    set_new_window_extras(v);
    return v;
  }();
  auto* a = new NewWindowArgs{};
  a->iface.lpVtbl = &vt;
  a->uri = wide(step.value("uri", ""));
  a->name = wide(step.value("name", ""));
  a->user_initiated = step.value("user_initiated", true);
  a->features = make_features(step);
  // The presence of the key is what counts. An empty "source_frame" still makes a frame, and with
  // it the later versions of the args.
  if (step.contains("source_frame")) a->source_frame = make_frame_info(wide(step["source_frame"].get<std::string>()));
  return a;
}

struct ProcessFailedArgs : Base<ICoreWebView2ProcessFailedEventArgs> {
  // Handed to the host as the plain number; process_failed_kind turns a scenario's name into it
  // beforehand.
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = 0;
};

ProcessFailedArgs* make_process_failed_args(int kind) {
  static const ICoreWebView2ProcessFailedEventArgsVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2ProcessFailedEventArgs();
    set_unknown<ProcessFailedArgs, ICoreWebView2ProcessFailedEventArgs>(v, IID_ICoreWebView2ProcessFailedEventArgs,
                                                                        "ICoreWebView2ProcessFailedEventArgs");
    v.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs* s,
                                 COREWEBVIEW2_PROCESS_FAILED_KIND* out) -> HRESULT {
      log_call("ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind");
      if (!out) return E_POINTER;
      *out = self_of<ProcessFailedArgs>(s)->kind;
      return S_OK;
    };
    return v;
  }();
  auto* a = new ProcessFailedArgs{};
  a->iface.lpVtbl = &vt;
  a->kind = kind;
  return a;
}

// The request's arguments as a runtime of today has them: the third version,
// whose SavesInProfile starts TRUE (the answer the host sets is kept in the
// profile unless the host says otherwise).
struct PermissionArgs : Base<ICoreWebView2PermissionRequestedEventArgs3> {
  std::wstring uri;
  COREWEBVIEW2_PERMISSION_KIND kind = 0;
  BOOL user_initiated = TRUE;
  // Changed by put_State, which lets through 0 to 2. The permission step logs these as default,
  // allow and deny.
  COREWEBVIEW2_PERMISSION_STATE state = 0;  // DEFAULT: the runtime's own behaviour
  BOOL handled = FALSE;
  BOOL saves_in_profile = TRUE;
  // Made on the first GetDeferral, as in the other args objects, and null if the host answers
  // within its handler.
  Deferral* deferral = nullptr;
  std::function<void()> on_deferral_complete;
};

using PermissionArgsVtbl = ICoreWebView2PermissionRequestedEventArgs3Vtbl;
using PermissionArgsI = ICoreWebView2PermissionRequestedEventArgs3;

// Every version of the arguments is the same object.
HRESULT STDMETHODCALLTYPE permission_args_query(PermissionArgsI* self, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  // Granting each version on the same pointer works since every later table begins with the slots
  // of the one before it. Unlike the new-window args, this object grants all versions
  // unconditionally.
  for (const GUID* iid : {&IID_IUnknown, &IID_ICoreWebView2PermissionRequestedEventArgs,
                          &IID_ICoreWebView2PermissionRequestedEventArgs2,
                          &IID_ICoreWebView2PermissionRequestedEventArgs3}) {
    if (IsEqualGUID(riid, *iid)) {
      ++self_of<PermissionArgs>(self)->refs;
      *out = self;
      return S_OK;
    }
  }
  *out = nullptr;
  log_call("ICoreWebView2PermissionRequestedEventArgs::QueryInterface",
           {{"iid", guid_text(riid)}, {"result", "E_NOINTERFACE"}});
  return E_NOINTERFACE;
}

// The slots that versions 2 and 3 add, and the deferral. Of the flags only the setters are logged:
// a write is a decision of the host that a test may look for, and the final values are summed up
// in the permission_result event.
void set_permission_flags(PermissionArgsVtbl& v) {
  v.get_Handled = [](PermissionArgsI* s, BOOL* out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = self_of<PermissionArgs>(s)->handled;
    return S_OK;
  };
  v.put_Handled = [](PermissionArgsI* s, BOOL value) -> HRESULT {
    log_call("ICoreWebView2PermissionRequestedEventArgs2::put_Handled", {{"handled", value != FALSE}});
    self_of<PermissionArgs>(s)->handled = value;
    return S_OK;
  };
  v.get_SavesInProfile = [](PermissionArgsI* s, BOOL* out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = self_of<PermissionArgs>(s)->saves_in_profile;
    return S_OK;
  };
  v.put_SavesInProfile = [](PermissionArgsI* s, BOOL value) -> HRESULT {
    log_call("ICoreWebView2PermissionRequestedEventArgs3::put_SavesInProfile", {{"saves", value != FALSE}});
    self_of<PermissionArgs>(s)->saves_in_profile = value;
    return S_OK;
  };
  v.GetDeferral = [](PermissionArgsI* s, ICoreWebView2Deferral** out) -> HRESULT {
    log_call("ICoreWebView2PermissionRequestedEventArgs::GetDeferral");
    if (!out) return E_POINTER;
    auto* a = self_of<PermissionArgs>(s);
    if (!a->deferral) a->deferral = make_deferral([a] { if (a->on_deferral_complete) a->on_deferral_complete(); });
    add_ref(&a->deferral->iface);
    *out = &a->deferral->iface;
    return S_OK;
  };
}

PermissionArgs* make_permission_args() {
  static const PermissionArgsVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2PermissionRequestedEventArgs3();
    set_unknown<PermissionArgs, PermissionArgsI>(v, IID_ICoreWebView2PermissionRequestedEventArgs3,
                                                 "ICoreWebView2PermissionRequestedEventArgs3");
    // Has to come after set_unknown, which would otherwise overwrite it with a query that knows
    // only the third version.
    v.QueryInterface = permission_args_query;
    v.get_Uri = [](PermissionArgsI* s, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2PermissionRequestedEventArgs::get_Uri");
      return co_string(self_of<PermissionArgs>(s)->uri, out);
    };
    v.get_PermissionKind = [](PermissionArgsI* s, COREWEBVIEW2_PERMISSION_KIND* out) -> HRESULT {
      log_call("ICoreWebView2PermissionRequestedEventArgs::get_PermissionKind");
      if (!out) return E_POINTER;
      *out = self_of<PermissionArgs>(s)->kind;
      return S_OK;
    };
    v.get_IsUserInitiated = [](PermissionArgsI* s, BOOL* out) -> HRESULT {
      log_call("ICoreWebView2PermissionRequestedEventArgs::get_IsUserInitiated");
      if (!out) return E_POINTER;
      *out = self_of<PermissionArgs>(s)->user_initiated;
      return S_OK;
    };
    v.get_State = [](PermissionArgsI* s, COREWEBVIEW2_PERMISSION_STATE* out) -> HRESULT {
      log_call("ICoreWebView2PermissionRequestedEventArgs::get_State");
      if (!out) return E_POINTER;
      *out = self_of<PermissionArgs>(s)->state;
      return S_OK;
    };
    v.put_State = [](PermissionArgsI* s, COREWEBVIEW2_PERMISSION_STATE state) -> HRESULT {
      log_call("ICoreWebView2PermissionRequestedEventArgs::put_State", {{"state", state}});
      // An out-of-range state is refused and the earlier value kept, but the attempt has already
      // been logged. The permission_result event therefore shows the last value accepted.
      if (state < 0 || state > 2) return E_INVALIDARG;
      self_of<PermissionArgs>(s)->state = state;
      return S_OK;
    };
    set_permission_flags(v);
    return v;
  }();
  auto* a = new PermissionArgs{};
  a->iface.lpVtbl = &vt;
  return a;
}

// Args objects the host is not expected to read: every slot a logging stub.
template <typename I, typename V>
I* make_silent(V (*stubs)(), const GUID& iid, const char* name) {
  // One table per pair of template arguments, built from the id and name of the first call. The
  // object made below is new each time and holds nothing besides its reference count.
  static V vt = [&] {
    V v = stubs();
    set_unknown<Base<I>, I>(v, iid, name);
    return v;
  }();
  auto* b = new Base<I>{};
  b->iface.lpVtbl = &vt;
  return &b->iface;
}

// ---------------------------------------------------------------- settings

struct Settings : Base<ICoreWebView2Settings> {
  // Holds only what the host has set. A flag that was not written is missing here and reads as
  // TRUE, so reading a setting doesn't change the object.
  std::map<std::string, BOOL> flags;
};

// Makes the getter and setter of one boolean setting. The setting's name serves three times, as
// part of the method names, as the key in flags and in the log entry, so the three can't drift
// apart.
#define STANDIN_FLAG(Name)                                                                  \
  v.get_##Name = [](ICoreWebView2Settings* s, BOOL* out) -> HRESULT {                       \
    log_call("ICoreWebView2Settings::get_" #Name);                                          \
    if (!out) return E_POINTER;                                                             \
    auto& flags = self_of<Settings>(s)->flags;                                              \
    *out = flags.count(#Name) ? flags[#Name] : TRUE;                                        \
    return S_OK;                                                                            \
  };                                                                                        \
  v.put_##Name = [](ICoreWebView2Settings* s, BOOL value) -> HRESULT {                      \
    log_call("ICoreWebView2Settings::put_" #Name, {{"value", value != FALSE}});             \
    self_of<Settings>(s)->flags[#Name] = value;                                             \
    return S_OK;                                                                            \
  };

Settings* make_settings() {
  static const ICoreWebView2SettingsVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2Settings();
    set_unknown<Settings, ICoreWebView2Settings>(v, IID_ICoreWebView2Settings, "ICoreWebView2Settings");
    // A setting listed here is remembered. One that isn't keeps the stub from the generated table,
    // so adding support for another boolean takes a single line.
    STANDIN_FLAG(IsScriptEnabled)
    STANDIN_FLAG(IsWebMessageEnabled)
    STANDIN_FLAG(AreDefaultScriptDialogsEnabled)
    STANDIN_FLAG(IsStatusBarEnabled)
    STANDIN_FLAG(AreDevToolsEnabled)
    STANDIN_FLAG(AreDefaultContextMenusEnabled)
    STANDIN_FLAG(AreHostObjectsAllowed)
    STANDIN_FLAG(IsZoomControlEnabled)
    STANDIN_FLAG(IsBuiltInErrorPageEnabled)
    return v;
  }();
  auto* s = new Settings{};
  s->iface.lpVtbl = &vt;
  return s;
}
#undef STANDIN_FLAG

// ---------------------------------------------------------------- the web view

struct Environment;
struct Controller;

struct WebView : Base<ICoreWebView2> {
  // Set by make_controller, which links the two both ways. It is null until then, hence the tests
  // before bounds are logged.
  Controller* controller = nullptr;
  WebView* opener = nullptr;  // a web view the shell supplied to a page's request: the page that asked
  std::wstring title;
  // Reload is not counted. The new_window step uses this to report whether the host had navigated
  // a web view before supplying it for a page's request.
  int host_navigations = 0;   // Navigate and NavigateToString calls
  Environment* environment = nullptr;
  HWND parent = nullptr;
  Settings* settings = make_settings();
  Registrations events;
  // The address patterns the host registered, duplicates included. If none matches, navigate
  // doesn't raise WebResourceRequested at all.
  std::vector<std::wstring> filters;
  std::vector<std::wstring> history;
  // The place of the page shown now within history. It is 0 both for the first entry and for an
  // empty history, so code that uses it as an index tests for emptiness first.
  std::size_t history_index = 0;
  std::wstring source = L"about:blank";
  std::string document;  // the body of the page shown now, as served
  // Ids start at 1 and are counted per web view, so two web views can have navigations with the
  // same id.
  UINT64 next_navigation = 1;
  // Set by the controller's Close. It doesn't block calls: Navigate on a closed view is carried
  // out and logged with "closed" true, so that a scenario can detect it.
  bool closed = false;
  bool dead = false;  // its browser process has gone
  // Lets the start of the scenario's steps be considered only once per web view, when its first
  // host navigation completes.
  bool first_navigation_done = false;
  // Counts the scripts added and supplies their ids. Removing a script doesn't lower it.
  int scripts = 0;
};

struct Controller : Base<ICoreWebView2Controller> {
  WebView* webview = nullptr;
  Registrations events;
  RECT bounds{};
  // Starts FALSE and changes only when the host calls put_IsVisible; nothing is drawn either way.
  BOOL visible = FALSE;
  double zoom = 1.0;
};

struct Environment : Base<ICoreWebView2Environment> {
  // Which call of the entry point made this environment, from 0. It is logged with each controller
  // request, so the log shows whether the host used the environment of a retry or an older one.
  int attempt = 0;
  Registrations events;
};

WebView* g_current = nullptr;  // the web view the scenario acts on
WebView* g_popup = nullptr;    // the last web view the shell supplied to a page's request
std::vector<WebView*> g_webviews;  // every web view made, in order

// Greedy matching with one point to return to, so no recursion. For "a*c" and "abcbc": after 'a'
// the star is noted with mark 1; 'b' isn't 'c', so the star takes it; 'c' at index 2 matches, but
// text remains, so the star grows again until the final 'c' matches at the end.
bool matches_wildcard(std::wstring_view pattern, std::wstring_view text) {
  // '*' any run, '?' one character, over the whole text.
  std::size_t p = 0, t = 0, star = std::wstring_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      // Remembers where the star is and where its run begins, taking the run as empty at first. A
      // later star replaces an earlier one as the point to return to, which loses no match.
      star = p++;
      mark = t;
    } else if (star != std::wstring_view::npos) {
      // A mismatch after a star: the star swallows one more character and matching resumes just
      // behind it. mark moves forward each time, so the loop ends.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // The text is used up, so what is left of the pattern may be stars only. "ab?" fails against
  // "ab" here.
  return p == pattern.size();
}

void run_steps(std::size_t index);

// One top-level navigation as the engine runs it: NavigationStarting, the
// document's request (through WebResourceRequested when a filter matches),
// ContentLoading, the history, NavigationCompleted. `web_error` >= 0 fails it.
// With `redirect`, the answer redirects there: NavigationStarting again, for
// the same navigation; an address off the web the engine cannot show, and
// commits its own error at it.
void navigate(WebView* w, std::wstring uri, bool replace, int web_error, bool user_initiated,
              std::function<void()> then, const std::wstring& redirect = L"") {
  // Taken once per navigation. A redirect further down keeps this id, as the second start belongs
  // to the same navigation.
  const UINT64 id = w->next_navigation++;
  log_event("navigation_starting", {{"uri", utf8(uri.c_str())}, {"id", id}});
  auto* starting = make_starting_args(uri, user_initiated, id);
  w->events.raise<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", &w->iface, &starting->iface);
  // The single way out: cancelled, failed and successful navigations all end here, so
  // NavigationCompleted is raised once per navigation and `then` runs after its handlers. It
  // captures by value because with a deferral it runs long after this function has returned.
  auto complete = [w, id, then](bool success, int status) {
    log_event("navigation_completed", {{"id", id}, {"success", success}, {"web_error_status", status}});
    auto* done = make_completed_args(success, status, id);
    w->events.raise<ICoreWebView2NavigationCompletedEventHandler>("NavigationCompleted", &w->iface, &done->iface);
    if (then) then();
  };
  // A redirect is followed only if the host let the first address through. The second start gets a
  // fresh args object, so its cancel flag begins as FALSE and the test below concerns the redirect
  // alone.
  if (!starting->cancel && !redirect.empty()) {
    log_event("navigation_starting", {{"uri", utf8(redirect.c_str())}, {"id", id}, {"redirected", true}});
    starting = make_starting_args(redirect, user_initiated, id, true);
    w->events.raise<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", &w->iface, &starting->iface);
    uri = redirect;
    if (!starting->cancel && uri.rfind(L"http:", 0) != 0 && uri.rfind(L"https:", 0) != 0) web_error = 0;
  }
  if (starting->cancel) {
    // A cancelled navigation touches neither source nor document nor history, so the earlier page
    // stays the one shown. The host still gets its NavigationCompleted, with success FALSE.
    log_event("navigation_cancelled", {{"uri", utf8(uri.c_str())}});
    complete(false, 14);  // operation canceled
    return;
  }
  auto commit = [w, uri, replace, complete](std::string body, bool success, int status) {
    // Document and source change before the events are raised, so a handler that calls get_Source
    // from ContentLoading or SourceChanged sees the new address.
    w->document = std::move(body);
    w->source = uri;
    // With history [a, b, c] at index 1, replacing with d gives [a, d, c] and the index stays 1.
    // An empty history has nothing to replace, so even a replacing navigation adds an entry there.
    if (replace && !w->history.empty()) {
      w->history[w->history_index] = uri;
    } else {
      // A new entry discards whatever lay ahead: [a, b, c] at index 1 becomes [a, b, d] with index
      // 2. The emptiness test is needed because index 0 of an empty history would otherwise resize
      // it to one blank entry.
      if (!w->history.empty()) w->history.resize(w->history_index + 1);
      w->history.push_back(uri);
      w->history_index = w->history.size() - 1;
    }
    json list = json::array();
    for (const auto& h : w->history) list.push_back(utf8(h.c_str()));
    log_event("committed", {{"uri", utf8(uri.c_str())}, {"history", list}, {"index", w->history_index}});
    auto* loading = make_silent<ICoreWebView2ContentLoadingEventArgs>(
        &stub_vtable_ICoreWebView2ContentLoadingEventArgs, IID_ICoreWebView2ContentLoadingEventArgs,
        "ICoreWebView2ContentLoadingEventArgs");
    // The order in which the host sees a commit: ContentLoading, SourceChanged, HistoryChanged,
    // then NavigationCompleted. HistoryChanged is raised with null args.
    w->events.raise<ICoreWebView2ContentLoadingEventHandler>("ContentLoading", &w->iface,
                                                              reinterpret_cast<IUnknown*>(loading));
    auto* changed = make_silent<ICoreWebView2SourceChangedEventArgs>(
        &stub_vtable_ICoreWebView2SourceChangedEventArgs, IID_ICoreWebView2SourceChangedEventArgs,
        "ICoreWebView2SourceChangedEventArgs");
    w->events.raise<ICoreWebView2SourceChangedEventHandler>("SourceChanged", &w->iface,
                                                             reinterpret_cast<IUnknown*>(changed));
    w->events.raise<ICoreWebView2HistoryChangedEventHandler>("HistoryChanged", &w->iface,
                                                              static_cast<IUnknown*>(nullptr));
    complete(success, status);
  };
  // Handled ahead of the filters, so a navigation that is to fail doesn't ask the host for a
  // response. The failed address still enters the history, with an empty document.
  if (web_error >= 0) {
    commit({}, false, web_error);
    return;
  }
  bool filtered = false;
  // One matching filter is enough. The comparison is between the pattern and the whole address
  // after any redirect.
  for (const auto& f : w->filters) filtered = filtered || matches_wildcard(f, uri);
  if (!filtered) {
    // Nothing is fetched: an address the host doesn't serve counts as loaded successfully with an
    // empty body, and the "network" event notes that the engine would have gone out for it.
    log_event("network", {{"uri", utf8(uri.c_str())}});
    commit({}, true, 0);
    return;
  }
  auto* request = make_request(uri);
  auto* args = make_resource_args(request);
  // Shared by the immediate and the deferred path. It reads the answer when it runs, not now, so a
  // response put in while the deferral was open is seen.
  auto read_response = [w, args, uri, commit] {
    Response* r = args->response;
    // A filter matched but the host gave no response. The page counts as loaded from elsewhere,
    // with an empty body, and "served" tells this apart from an empty response of the host's own.
    if (r == nullptr) {
      log_event("response", {{"uri", utf8(uri.c_str())}, {"served", false}});
      commit({}, true, 0);
      return;
    }
    std::string body = read_all(r->content);
    log_event("response", {{"uri", utf8(uri.c_str())},
                           {"served", true},
                           {"status", r->status},
                           {"reason", utf8(r->reason.c_str())},
                           {"headers", utf8(r->headers.c_str())},
                           {"length", body.size()},
                           {"body_base64", base64(body)}});
    // Codes from 200 to 399 count as success with status 0; with 404, say, the navigation
    // completes as a failure with status 8. In both cases the body served becomes the document and
    // the address enters the history.
    commit(std::move(body), r->status >= 200 && r->status < 400, r->status >= 200 && r->status < 400 ? 0 : 8);
  };
  args->on_deferral_complete = read_response;
  w->events.raise<ICoreWebView2WebResourceRequestedEventHandler>("WebResourceRequested", &w->iface, &args->iface);
  // If a deferral was taken, its completion runs read_response instead. That holds even when it
  // was completed inside the handler, since the completion is posted, so the response is read
  // exactly once.
  if (args->deferral == nullptr) read_response();
}

// Host-initiated navigations; the scenario's steps start after the first.
void host_navigation(WebView* w, const std::wstring& uri, bool replace) {
  // Posted, so the host's Navigate or Reload returns before any event of the navigation arrives.
  post([w, uri, replace] {
    navigate(w, uri, replace, -1, false, [w] {
      if (!w->first_navigation_done) {
        w->first_navigation_done = true;
        // The steps begin only with the web view the scenario is acting on, and once per process.
        // The mark is kept as an extra key in the scenario itself. A first navigation that was
        // cancelled or failed starts them too, since its completion runs in every case.
        if (w == g_current && !g_scenario.value("steps_started", false)) {
          g_scenario["steps_started"] = true;
          post([] { run_steps(0); });
        }
      }
    });
  });
}

// Writes the add_ and remove_ pair for an event whose handler interface is named after it. Owner
// is the struct that holds the Registrations; the interface and event names become the text in the
// log, such as ICoreWebView2::add_ContentLoading.
#define STANDIN_EVENT(Owner, Iface, Event)                                                               \
  v.add_##Event = [](Iface* s, ICoreWebView2##Event##EventHandler* h, EventRegistrationToken* t) -> HRESULT { \
    return self_of<Owner>(s)->events.add(#Iface, #Event, h, t);                                          \
  };                                                                                                     \
  v.remove_##Event = [](Iface* s, EventRegistrationToken t) -> HRESULT {                                 \
    return self_of<Owner>(s)->events.remove(#Iface, #Event, t);                                          \
  };
// The same pair with the handler type spelled out, for events that share a handler interface with
// others, as GotFocus and LostFocus do.
#define STANDIN_EVENT_AS(Owner, Iface, Event, Handler)                                                   \
  v.add_##Event = [](Iface* s, Handler* h, EventRegistrationToken* t) -> HRESULT {                       \
    return self_of<Owner>(s)->events.add(#Iface, #Event, h, t);                                          \
  };                                                                                                     \
  v.remove_##Event = [](Iface* s, EventRegistrationToken t) -> HRESULT {                                 \
    return self_of<Owner>(s)->events.remove(#Iface, #Event, t);                                          \
  };

// The web view as a runtime of today has it: ICoreWebView2_4 (and so _2, _3)
// too, whose first slots are ICoreWebView2's, and DownloadStarting.
HRESULT STDMETHODCALLTYPE webview_query(ICoreWebView2_4* self, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  for (const GUID* iid : {&IID_IUnknown, &IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3,
                          &IID_ICoreWebView2_4}) {
    if (IsEqualGUID(riid, *iid)) {
      // The count lives in the struct made for the first interface. Casting to that base is valid
      // whichever version the caller holds, because they are all the same object at the same
      // address.
      ++self_of<Base<ICoreWebView2>>(self)->refs;
      *out = self;
      return S_OK;
    }
  }
  *out = nullptr;
  log_call("ICoreWebView2::QueryInterface", {{"iid", guid_text(riid)}, {"result", "E_NOINTERFACE"}});
  return E_NOINTERFACE;
}

// Builds the larger table from the one made for the first interface. The static is initialised by
// the first call, so later calls ignore their argument; make_webview passes the same table each
// time.
const ICoreWebView2_4Vtbl& webview_vtable_4(const ICoreWebView2Vtbl& first) {
  static const ICoreWebView2_4Vtbl vt = [&] {
    auto v = stub_vtable_ICoreWebView2_4();
    // Confirms that the table is nothing but its slots, with no padding or extra members, so the
    // copy below lands slot for slot on the start of the larger table.
    static_assert(sizeof(ICoreWebView2Vtbl) == kSlots_ICoreWebView2 * sizeof(void*));
    std::memcpy(static_cast<void*>(&v), &first, sizeof first);
    // Must follow the copy, which has just brought in a QueryInterface that knows only IUnknown
    // and the first interface.
    v.QueryInterface = webview_query;
    v.add_DownloadStarting = [](ICoreWebView2_4* s, ICoreWebView2DownloadStartingEventHandler* h,
                                EventRegistrationToken* t) -> HRESULT {
      return reinterpret_cast<WebView*>(s)->events.add("ICoreWebView2", "DownloadStarting", h, t);
    };
    v.remove_DownloadStarting = [](ICoreWebView2_4* s, EventRegistrationToken t) -> HRESULT {
      return reinterpret_cast<WebView*>(s)->events.remove("ICoreWebView2", "DownloadStarting", t);
    };
    return v;
  }();
  return vt;
}

WebView* make_webview(Environment* environment, HWND parent) {
  static const ICoreWebView2Vtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2();
    set_unknown<WebView, ICoreWebView2>(v, IID_ICoreWebView2, "ICoreWebView2");
    v.get_Settings = [](ICoreWebView2* s, ICoreWebView2Settings** out) -> HRESULT {
      log_call("ICoreWebView2::get_Settings");
      if (!out) return E_POINTER;
      *out = nullptr;
      // The out pointer is already null at this point, so a failure the scenario asks for doesn't
      // leave the host with an old pointer.
      if (HRESULT failed = failure_of("ICoreWebView2::get_Settings"); FAILED(failed)) return failed;
      auto* settings = self_of<WebView>(s)->settings;
      add_ref(&settings->iface);
      *out = &settings->iface;
      return S_OK;
    };
    v.get_Source = [](ICoreWebView2* s, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2::get_Source");
      return co_string(self_of<WebView>(s)->source, out);
    };
    v.Navigate = [](ICoreWebView2* s, LPCWSTR uri) -> HRESULT {
      auto* w = self_of<WebView>(s);
      log_call("ICoreWebView2::Navigate", {{"uri", utf8(uri)}, {"closed", w->closed}});
      if (uri == nullptr) return E_INVALIDARG;
      ++w->host_navigations;
      host_navigation(w, uri, false);
      return S_OK;
    };
    v.NavigateToString = [](ICoreWebView2* s, LPCWSTR html) -> HRESULT {
      auto* w = self_of<WebView>(s);
      log_call("ICoreWebView2::NavigateToString", {{"html", utf8(html)}});
      ++w->host_navigations;
      // The markup appears in the log but is not kept as the document. What follows is an ordinary
      // navigation to about:blank, which adds a history entry and is subject to the filters like
      // any other.
      host_navigation(w, L"about:blank", false);
      return S_OK;
    };
    STANDIN_EVENT(WebView, ICoreWebView2, NavigationStarting)
    STANDIN_EVENT(WebView, ICoreWebView2, ContentLoading)
    STANDIN_EVENT(WebView, ICoreWebView2, SourceChanged)
    STANDIN_EVENT(WebView, ICoreWebView2, HistoryChanged)
    STANDIN_EVENT(WebView, ICoreWebView2, NavigationCompleted)
    STANDIN_EVENT_AS(WebView, ICoreWebView2, FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
    STANDIN_EVENT_AS(WebView, ICoreWebView2, FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
    STANDIN_EVENT(WebView, ICoreWebView2, ScriptDialogOpening)
    STANDIN_EVENT(WebView, ICoreWebView2, PermissionRequested)
    STANDIN_EVENT(WebView, ICoreWebView2, ProcessFailed)
    STANDIN_EVENT(WebView, ICoreWebView2, WebMessageReceived)
    STANDIN_EVENT(WebView, ICoreWebView2, NewWindowRequested)
    STANDIN_EVENT(WebView, ICoreWebView2, DocumentTitleChanged)
    STANDIN_EVENT(WebView, ICoreWebView2, ContainsFullScreenElementChanged)
    STANDIN_EVENT(WebView, ICoreWebView2, WebResourceRequested)
    STANDIN_EVENT(WebView, ICoreWebView2, WindowCloseRequested)
    v.AddScriptToExecuteOnDocumentCreated = [](ICoreWebView2* s, LPCWSTR script,
                                               ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h)
        -> HRESULT {
      auto* w = self_of<WebView>(s);
      const std::string text = utf8(script);
      // Only the size in UTF-8 bytes and the first line are logged, enough to recognise a script
      // without filling the log with it. Text without a line break is logged whole.
      log_call("ICoreWebView2::AddScriptToExecuteOnDocumentCreated",
               {{"length", text.size()}, {"first_line", text.substr(0, text.find('\n'))}});
      const std::wstring id = L"script-" + std::to_wstring(++w->scripts);
      // A failure the scenario names arrives with the completion.
      const HRESULT result = failure_of("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
      if (h) {
        // The handler is held until the posted task has called it, because the host may drop its
        // own reference as soon as this call returns.
        add_ref(h);
        post([h, id, result] {
          // The id was captured by value, so the text outlives the call. On failure the host gets
          // null in its place.
          h->lpVtbl->Invoke(h, result, SUCCEEDED(result) ? id.c_str() : nullptr);
          h->lpVtbl->Release(h);
        });
      }
      return S_OK;
    };
    v.RemoveScriptToExecuteOnDocumentCreated = [](ICoreWebView2*, LPCWSTR id) -> HRESULT {
      log_call("ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated", {{"id", utf8(id)}});
      return S_OK;
    };
    v.ExecuteScript = [](ICoreWebView2* s, LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* h) -> HRESULT {
      auto* w = self_of<WebView>(s);
      log_call("ICoreWebView2::ExecuteScript", {{"script", utf8(script)}, {"source", utf8(w->source.c_str())}});
      // A scenario may have the engine refuse scripts (as in a document
      // that runs none).
      if (g_scenario.contains("execute_script")) {
        // The refusal arrives through the completion handler while the call itself returns S_OK,
        // and the script is not looked at, so a location.replace in it doesn't navigate.
        const HRESULT refused = hresult_of(g_scenario["execute_script"]);
        if (h) {
          add_ref(h);
          post([h, refused] { h->lpVtbl->Invoke(h, refused, nullptr); h->lpVtbl->Release(h); });
        }
        return S_OK;
      }
      // The one script the engine plays: a document replacing itself.
      const std::wstring text = script ? script : L"";
      const std::wstring prefix = L"location.replace(\"";
      if (text.rfind(prefix, 0) == 0 && text.find(L'"', prefix.size()) != std::wstring::npos) {
        const std::wstring target = text.substr(prefix.size(), text.find(L'"', prefix.size()) - prefix.size());
        // Posted ahead of the completion below, so the host sees the navigation's events before it
        // hears that the script has run.
        post([w, target] { navigate(w, target, true, -1, false, nullptr); });
      }
      if (h) {
        add_ref(h);
        // "null" is the JSON result the runtime gives for a script that yields no value.
        post([h] { h->lpVtbl->Invoke(h, S_OK, L"null"); h->lpVtbl->Release(h); });
      }
      return S_OK;
    };
    v.Reload = [](ICoreWebView2* s) -> HRESULT {
      auto* w = self_of<WebView>(s);
      log_call("ICoreWebView2::Reload", {{"source", utf8(w->source.c_str())}});
      // Reloading is a navigation to the current address that replaces its history entry, so the
      // history keeps its length. It asks the host for the document again if a filter matches.
      host_navigation(w, w->source, true);
      return S_OK;
    };
    v.Stop = [](ICoreWebView2*) -> HRESULT {
      log_call("ICoreWebView2::Stop");
      return S_OK;
    };
    v.PostWebMessageAsString = [](ICoreWebView2* s, LPCWSTR text) -> HRESULT {
      auto* w = self_of<WebView>(s);
      log_call("ICoreWebView2::PostWebMessageAsString", {{"text", utf8(text)}, {"source", utf8(w->source.c_str())}});
      return S_OK;
    };
    v.PostWebMessageAsJson = [](ICoreWebView2* s, LPCWSTR text) -> HRESULT {
      auto* w = self_of<WebView>(s);
      log_call("ICoreWebView2::PostWebMessageAsJson", {{"json", utf8(text)}, {"source", utf8(w->source.c_str())}});
      return S_OK;
    };
    v.get_BrowserProcessId = [](ICoreWebView2*, UINT32* out) -> HRESULT {
      log_call("ICoreWebView2::get_BrowserProcessId");
      if (!out) return E_POINTER;
      *out = GetCurrentProcessId();
      return S_OK;
    };
    v.get_CanGoBack = [](ICoreWebView2* s, BOOL* out) -> HRESULT {
      log_call("ICoreWebView2::get_CanGoBack");
      if (!out) return E_POINTER;
      *out = self_of<WebView>(s)->history_index > 0;
      return S_OK;
    };
    v.get_CanGoForward = [](ICoreWebView2* s, BOOL* out) -> HRESULT {
      log_call("ICoreWebView2::get_CanGoForward");
      if (!out) return E_POINTER;
      auto* w = self_of<WebView>(s);
      *out = w->history_index + 1 < w->history.size();
      return S_OK;
    };
    v.get_DocumentTitle = [](ICoreWebView2* s, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2::get_DocumentTitle");
      return co_string(self_of<WebView>(s)->title, out);
    };
    v.AddWebResourceRequestedFilter = [](ICoreWebView2* s, LPCWSTR uri,
                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
      log_call("ICoreWebView2::AddWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context}});
      // A filter that the scenario makes fail is not stored, so the matching addresses later go
      // down the "network" path.
      if (HRESULT failed = failure_of("ICoreWebView2::AddWebResourceRequestedFilter"); FAILED(failed)) return failed;
      // Only the address pattern is kept. The context is logged but plays no part in matching.
      if (uri) self_of<WebView>(s)->filters.emplace_back(uri);
      return S_OK;
    };
    v.RemoveWebResourceRequestedFilter = [](ICoreWebView2* s, LPCWSTR uri,
                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
      log_call("ICoreWebView2::RemoveWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context}});
      if (uri) std::erase(self_of<WebView>(s)->filters, std::wstring(uri));
      return S_OK;
    };
    return v;
  }();
  auto* w = new WebView{};
  // The object is declared with the first interface but points at the larger table. That is what
  // lets webview_query hand out the same pointer for the later interfaces.
  w->iface.lpVtbl = reinterpret_cast<const ICoreWebView2Vtbl*>(&webview_vtable_4(vt));
  w->environment = environment;
  w->parent = parent;
  return w;
}

json window_json(HWND hwnd) {
  // Zeroed because a window that is already gone makes these calls fail without writing. The entry
  // then shows empty rectangles next to "alive": false, which matters when a web view is closed
  // after its window.
  RECT outer{}, client{};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  UINT dpi = 96;
  using DpiFn = UINT(WINAPI*)(HWND);
  // Looked up at run time since GetDpiForWindow exists only from Windows 10 version 1607.
  // Importing it directly would stop the DLL from loading on older systems; without it 96, the
  // standard scale, is reported.
  if (auto f = reinterpret_cast<DpiFn>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")))) {
    dpi = f(hwnd);
  }
  // The icon test sends WM_GETICON and waits for the answer, so taking this snapshot runs the
  // window's own procedure for a moment.
  return {{"alive", IsWindow(hwnd) != FALSE},   {"visible", IsWindowVisible(hwnd) != FALSE},
          {"title", utf8(title)},               {"outer", rect_json(outer)},
          {"client", rect_json(client)},        {"dpi", dpi},
          {"icon", SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0) != 0}};
}

// The windows inside `parent` (the shell's own, such as its notice strip):
// class, text, whether shown, and where, in the parent's client area.
json children_json(HWND parent) {
  json list = json::array();
  // Visits nested windows too, not just direct children. The list's address travels through the
  // LPARAM because the callback can't capture.
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM out) -> BOOL {
        wchar_t name[64] = {}, text[512] = {};
        GetClassNameW(child, name, 64);
        GetWindowTextW(child, text, 512);
        RECT r{};
        GetWindowRect(child, &r);
        // Turns the two corners from screen coordinates into those of the child's own parent. For
        // a nested window that is the window right above it, not the one passed to this function.
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
        // The height of the font it was given (WM_SETFONT), 0 for none.
        LOGFONTW font{};
        auto* given = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
        // lfHeight is negative when the font was asked for by character height, hence the absolute
        // value: -16 and 16 are both logged as 16.
        const long font_height = given && GetObjectW(given, sizeof font, &font) ? std::labs(font.lfHeight) : 0;
        reinterpret_cast<json*>(out)->push_back({{"class", utf8(name)},
                                                 {"text", utf8(text)},
                                                 {"visible", IsWindowVisible(child) != FALSE},
                                                 {"rect", rect_json(r)},
                                                 {"font_height", font_height}});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  return list;
}

// The button labelled `text` among the windows inside `parent`, or null.
HWND button_labelled(HWND parent, const std::wstring& text) {
  struct Search {
    std::wstring text;
    HWND found = nullptr;
  } search{text};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM arg) -> BOOL {
        auto* s = reinterpret_cast<Search*>(arg);
        wchar_t name[64] = {}, label[512] = {};
        GetClassNameW(child, name, 64);
        GetWindowTextW(child, label, 512);
        // The class name is compared without regard to case, the label exactly. Any mnemonic '&'
        // in the label is part of its text and has to be given as well.
        if (_wcsicmp(name, L"Button") != 0 || s->text != label) return TRUE;
        s->found = child;
        // Returning FALSE ends the enumeration, so the first match is kept when two buttons have
        // the same label.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Whether a window's thread answers: another thread sends it WM_NULL, which
// is answered only when that thread runs its message loop.
std::atomic<int> g_probe{0};  // 0 asking, 1 answered, 2 not answered within the safety net

void start_probe(HWND window) {
  // Reset before the thread exists, so an answer from an earlier probe can't be taken for this
  // one's. The variable is atomic because the helper thread writes it while the UI thread polls
  // it.
  g_probe = 0;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* arg) -> DWORD {
        DWORD_PTR result = 0;
        // Returns 0 when the window didn't answer within 60 seconds. This bound is also what ends
        // wait_for_probe, which has no deadline of its own.
        const LRESULT sent = SendMessageTimeoutW(static_cast<HWND>(arg), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
        g_probe = sent != 0 ? 1 : 2;
        return 0;
      },
      window, 0, nullptr);
  // A thread that could not be started counts as no answer; leaving the value at 0 would make
  // wait_for_probe poll for ever.
  if (thread == nullptr) g_probe = 2;
  else CloseHandle(thread);
}

Controller* make_controller(WebView* w) {
  static const ICoreWebView2ControllerVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2Controller();
    set_unknown<Controller, ICoreWebView2Controller>(v, IID_ICoreWebView2Controller, "ICoreWebView2Controller");
    v.get_IsVisible = [](ICoreWebView2Controller* s, BOOL* out) -> HRESULT {
      log_call("ICoreWebView2Controller::get_IsVisible");
      if (!out) return E_POINTER;
      *out = self_of<Controller>(s)->visible;
      return S_OK;
    };
    v.put_IsVisible = [](ICoreWebView2Controller* s, BOOL visible) -> HRESULT {
      log_call("ICoreWebView2Controller::put_IsVisible", {{"visible", visible != FALSE}});
      self_of<Controller>(s)->visible = visible;
      return S_OK;
    };
    v.get_Bounds = [](ICoreWebView2Controller* s, RECT* out) -> HRESULT {
      log_call("ICoreWebView2Controller::get_Bounds");
      if (!out) return E_POINTER;
      *out = self_of<Controller>(s)->bounds;
      return S_OK;
    };
    v.put_Bounds = [](ICoreWebView2Controller* s, RECT bounds) -> HRESULT {
      auto* c = self_of<Controller>(s);
      RECT client{};
      GetClientRect(c->webview->parent, &client);
      // The window's client area is logged beside the bounds asked for, as it is at that moment,
      // so the log alone shows whether the host fitted the web view to its window.
      log_call("ICoreWebView2Controller::put_Bounds", {{"bounds", rect_json(bounds)}, {"client", rect_json(client)}});
      c->bounds = bounds;
      return S_OK;
    };
    v.get_ZoomFactor = [](ICoreWebView2Controller* s, double* out) -> HRESULT {
      log_call("ICoreWebView2Controller::get_ZoomFactor");
      if (!out) return E_POINTER;
      *out = self_of<Controller>(s)->zoom;
      return S_OK;
    };
    v.put_ZoomFactor = [](ICoreWebView2Controller* s, double zoom) -> HRESULT {
      log_call("ICoreWebView2Controller::put_ZoomFactor", {{"zoom", zoom}});
      self_of<Controller>(s)->zoom = zoom;
      return S_OK;
    };
    STANDIN_EVENT(Controller, ICoreWebView2Controller, ZoomFactorChanged)
    STANDIN_EVENT(Controller, ICoreWebView2Controller, MoveFocusRequested)
    STANDIN_EVENT_AS(Controller, ICoreWebView2Controller, GotFocus, ICoreWebView2FocusChangedEventHandler)
    STANDIN_EVENT_AS(Controller, ICoreWebView2Controller, LostFocus, ICoreWebView2FocusChangedEventHandler)
    STANDIN_EVENT(Controller, ICoreWebView2Controller, AcceleratorKeyPressed)
    v.SetBoundsAndZoomFactor = [](ICoreWebView2Controller* s, RECT bounds, double zoom) -> HRESULT {
      log_call("ICoreWebView2Controller::SetBoundsAndZoomFactor", {{"bounds", rect_json(bounds)}, {"zoom", zoom}});
      self_of<Controller>(s)->bounds = bounds;
      self_of<Controller>(s)->zoom = zoom;
      return S_OK;
    };
    v.MoveFocus = [](ICoreWebView2Controller*, COREWEBVIEW2_MOVE_FOCUS_REASON reason) -> HRESULT {
      log_call("ICoreWebView2Controller::MoveFocus", {{"reason", reason}});
      return S_OK;
    };
    v.get_ParentWindow = [](ICoreWebView2Controller* s, HWND* out) -> HRESULT {
      log_call("ICoreWebView2Controller::get_ParentWindow");
      if (!out) return E_POINTER;
      *out = self_of<Controller>(s)->webview->parent;
      return S_OK;
    };
    v.put_ParentWindow = [](ICoreWebView2Controller* s, HWND parent) -> HRESULT {
      log_call("ICoreWebView2Controller::put_ParentWindow");
      self_of<Controller>(s)->webview->parent = parent;
      return S_OK;
    };
    v.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller*) -> HRESULT {
      log_call("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
      return S_OK;
    };
    v.Close = [](ICoreWebView2Controller* s) -> HRESULT {
      auto* c = self_of<Controller>(s);
      // Gathered before the flag is set, so "already_closed" tells a second Close from the first,
      // and "parent" shows whether the window still existed at the time.
      json details = {{"parent", window_json(c->webview->parent)}, {"already_closed", c->webview->closed}};
      log_call("ICoreWebView2Controller::Close", std::move(details));
      c->webview->closed = true;
      return S_OK;
    };
    v.get_CoreWebView2 = [](ICoreWebView2Controller* s, ICoreWebView2** out) -> HRESULT {
      log_call("ICoreWebView2Controller::get_CoreWebView2");
      if (!out) return E_POINTER;
      auto* w = self_of<Controller>(s)->webview;
      add_ref(&w->iface);
      *out = &w->iface;
      return S_OK;
    };
    return v;
  }();
  auto* c = new Controller{};
  c->iface.lpVtbl = &vt;
  c->webview = w;
  // The second half of the two-way link; the controller's own pointer was set on the line above.
  w->controller = c;
  return c;
}

// Counted across all environments, so an index into the scenario's "controller" list means the
// n-th request of the whole run, even if the host made a new environment in between.
int g_controller_attempts = 0;

Environment* make_environment(int attempt) {
  static const ICoreWebView2EnvironmentVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2Environment();
    set_unknown<Environment, ICoreWebView2Environment>(v, IID_ICoreWebView2Environment, "ICoreWebView2Environment");
    v.CreateCoreWebView2Controller = [](ICoreWebView2Environment* s, HWND parent,
                                        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) -> HRESULT {
      auto* e = self_of<Environment>(s);
      // Taken before the handler is checked, so a call with a null handler also uses up an attempt
      // and is logged.
      const int attempt = g_controller_attempts++;
      const HRESULT result = nth_result("controller", attempt);
      log_call("ICoreWebView2Environment::CreateCoreWebView2Controller",
               {{"attempt", attempt}, {"environment_attempt", e->attempt}, {"parent", window_json(parent)},
                {"answer", hex(result)}});
      if (h == nullptr) return E_POINTER;
      add_ref(h);
      post([e, parent, h, result] {
        if (FAILED(result)) {
          h->lpVtbl->Invoke(h, result, nullptr);
        } else {
          auto* w = make_webview(e, parent);
          auto* c = make_controller(w);
          // A web view made while a new-window deferral is open is taken to be meant for that
          // request. The scenario then goes on acting on the page that asked and doesn't switch to
          // the new view.
          if (g_open_deferrals == 0) g_current = w;
          g_webviews.push_back(w);
          h->lpVtbl->Invoke(h, S_OK, &c->iface);
          // Gives up the reference the controller was made with. A host that didn't take its own
          // during Invoke leaves the count at 0; the object remains, but a later Release by the
          // host is logged as one too many.
          c->iface.lpVtbl->Release(&c->iface);  // the host holds its own reference now
        }
        h->lpVtbl->Release(h);
      });
      return S_OK;
    };
    v.CreateWebResourceResponse = [](ICoreWebView2Environment*, IStream* content, int status, LPCWSTR reason,
                                     LPCWSTR headers, ICoreWebView2WebResourceResponse** out) -> HRESULT {
      log_call("ICoreWebView2Environment::CreateWebResourceResponse",
               {{"status", status}, {"reason", utf8(reason)}, {"headers", utf8(headers)}});
      // Checked before the response is made. The new object's first reference goes straight to the
      // host, which is why there is no add_ref in this method.
      if (!out) return E_POINTER;
      *out = &make_response(content, status, reason, headers)->iface;
      return S_OK;
    };
    v.get_BrowserVersionString = [](ICoreWebView2Environment*, LPWSTR* out) -> HRESULT {
      log_call("ICoreWebView2Environment::get_BrowserVersionString");
      return co_string(L"120.0.2210.91", out);
    };
    STANDIN_EVENT(Environment, ICoreWebView2Environment, NewBrowserVersionAvailable)
    return v;
  }();
  auto* e = new Environment{};
  e->iface.lpVtbl = &vt;
  e->attempt = attempt;
  return e;
}

// ---------------------------------------------------------------- steps

int process_failed_kind(const json& v) {
  // A number passes through unchecked, so a scenario can play a kind the table has no name for. A
  // name that isn't in the table becomes 9.
  if (v.is_number_integer()) return v.get<int>();
  static const std::map<std::string, int> names = {
      {"browser_process_exited", 0},      {"render_process_exited", 1},  {"render_process_unresponsive", 2},
      {"frame_render_process_exited", 3}, {"utility_process_exited", 4}, {"sandbox_helper_process_exited", 5},
      {"gpu_process_exited", 6},          {"ppapi_plugin_process_exited", 7},
      {"ppapi_broker_process_exited", 8}, {"unknown_process_exited", 9}};
  auto it = names.find(v.get<std::string>());
  return it == names.end() ? 9 : it->second;
}

// The address the loader page hands over to, and whether it replaces
// itself in the history (location.replace) or adds an entry.
std::pair<std::wstring, bool> hand_over_target(const std::string& page) {
  std::wstring target;
  // Goes through each quote followed by http and takes the first that really starts an http or
  // https address, so a quoted word such as "httpOnly" is passed over. If there is none, the
  // target stays empty and the hand_over step does nothing.
  for (std::size_t at = page.find("\"http"); at != std::string::npos; at = page.find("\"http", at + 1)) {
    std::size_t end = page.find('"', at + 1);
    std::string url = page.substr(at + 1, end - at - 1);
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
      // The engine's form of an address with an empty path ends in '/'.
      std::size_t scheme = url.find("://") + 3;
      if (url.find('/', scheme) == std::string::npos) url += '/';
      target = wide(url);
      break;
    }
  }
  return {target, page.find("location.replace(") != std::string::npos};
}

// A parameter of an address's query, percent-decoded.
std::string query_value(const std::string& uri, const std::string& name) {
  std::size_t query = uri.find('?');
  if (query == std::string::npos) return {};
  std::string rest = uri.substr(query + 1, uri.find('#') == std::string::npos ? std::string::npos
                                                                              : uri.find('#') - query - 1);
  for (std::size_t at = 0; at <= rest.size();) {
    std::size_t end = rest.find('&', at);
    if (end == std::string::npos) end = rest.size();
    std::string pair = rest.substr(at, end - at);
    // The '=' belongs to the comparison, so looking for "retry" doesn't stop at a parameter called
    // "retry_count". The first match wins, and a missing name gives the same empty result as an
    // empty value.
    if (pair.rfind(name + "=", 0) == 0) {
      std::string value = pair.substr(name.size() + 1), out;
      for (std::size_t i = 0; i < value.size(); ++i) {
        // Decodes only if two characters follow; a '%' too close to the end is kept as it is. The
        // bytes are collected singly, so a UTF-8 character spread over several escapes comes out
        // whole.
        if (value[i] == '%' && i + 2 < value.size()) {
          out.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
          i += 2;
        } else {
          out.push_back(value[i] == '+' ? ' ' : value[i]);
        }
      }
      return out;
    }
    at = end + 1;
  }
  return {};
}

void next_step(std::size_t index, unsigned after_ms = 0) {
  // Even with no delay the next step goes through the queue. The host's message loop gets a turn
  // between steps, messages it posted earlier are handled first, and a long scenario doesn't pile
  // up on the stack.
  post_after(after_ms, [index] { run_steps(index); });
}

void wait_for(std::size_t index, std::string call, int count, long deadline) {
  // The count covers the whole run, not the time since this step began. To wait for a second
  // navigation the step has to say 2, and a call made before the step counts as well.
  if (g_calls[call] >= count) return next_step(index + 1);
  // The sign of the difference is tested, not two absolute times, because GetTickCount wraps round
  // to 0 after about 49.7 days.
  if (static_cast<long>(GetTickCount()) - deadline >= 0) {
    // Running out of time is logged and the scenario carries on with the next step, so the log
    // still shows what happened afterwards.
    log_event("wait_for_timed_out", {{"for", call}, {"count", count}, {"seen", g_calls[call]}});
    return next_step(index + 1);
  }
  post_after(25, [=] { wait_for(index, call, count, deadline); });
}

long deadline_of(const json& step) {
  // A step without "timeout_ms" gets 60 seconds.
  return static_cast<long>(GetTickCount()) + step.value("timeout_ms", 60000);
}

// Goes on once `ready` holds, looking every 25 ms; past the deadline, a
// safety net only, it logs what it waited for (the harness fails on that).
void wait_until(std::size_t index, std::string what, std::function<bool()> ready, long deadline,
                std::function<void()> then = {}) {
  // Tested before the first wait, so a condition that already holds costs no delay. `then` runs in
  // the same turn as the successful test, before anything else can change what was found.
  if (ready()) {
    if (then) then();
    return next_step(index + 1);
  }
  if (static_cast<long>(GetTickCount()) - deadline >= 0) {
    log_event("wait_for_timed_out", {{"for", what}});
    return next_step(index + 1);
  }
  // Each round is a new timer task with copies of the arguments, so the thread is free in between
  // and the host can bring about what is being waited for.
  post_after(25, [=] { wait_until(index, what, ready, deadline, then); });
}

// The lines the open recorder has written: one per address the client handed
// to the user's browser or mail program. The harness names its file.
int opened_lines() {
  wchar_t path[MAX_PATH * 4] = {};
  // -1 says the variable isn't set, as opposed to 0 for a file that doesn't exist yet or is empty.
  // A step waiting for one line or more isn't satisfied by either.
  if (GetEnvironmentVariableW(L"STANDIN_OPENED_FILE", path, static_cast<DWORD>(std::size(path))) == 0) return -1;
  FILE* f = _wfopen(path, L"rb");
  if (f == nullptr) return 0;
  int lines = 0;
  // Counts line ends, so a line that is still being written isn't counted until it is complete.
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) lines += c == '\n';
  std::fclose(f);
  return lines;
}

// The web message a step describes (see the "message" step); `text` is
// its text as UTF-8.
MessageArgs* step_message(const json& step, std::string& text) {
  auto* args = make_message_args();
  args->source = wide(step.value("source", ""));
  if (step.contains("request")) {
    const json& r = step["request"];
    // The three fields with their defaults, so a step needs to name only what matters to it. The
    // result is turned into text, since the envelope carries the request as a string and not as a
    // nested object.
    json request = {{"id", r.value("id", 1)}, {"cmd", r.value("cmd", "")}, {"args", r.value("args", json::object())}};
    std::string request_text = request.dump();
    if (step.contains("pad_request_to")) {
      // Pads with spaces at the end, which keeps the JSON valid while making it as long as a size
      // test needs. std::max means that a length below the present one doesn't cut the text.
      request_text.resize(std::max(request_text.size(), step["pad_request_to"].get<std::size_t>()), ' ');
    }
    // The envelope the page's transport posts (transport-webview2.js).
    text = json{{"url", r.value("url", step.value("source", ""))},
                {"top", r.value("top", true)},
                {"doc", r.value("doc", "00")},
                {"request", request_text}}
               .dump();
  } else if (step.contains("string")) {
    text = step["string"].get<std::string>();
  }
  // The same padding for the message as a whole, applied to the envelope, the plain string or the
  // empty text of a step that gives neither.
  if (step.contains("pad_to")) text.resize(std::max(text.size(), step["pad_to"].get<std::size_t>()), ' ');
  if (step.contains("json")) {
    // With "json" the message is not a string, so the host's attempt to read it as one fails. The
    // text built above is then used only for the length the caller logs.
    args->is_string = false;
    args->as_json = wide(step["json"].get<std::string>());
  } else {
    args->is_string = true;
    args->as_string = wide(text);
    // The JSON form of a string message is the text quoted and escaped: {"a":1} as a string
    // becomes "{\"a\":1}". The host can read either form of the same message.
    args->as_json = wide(json(text).dump());
    // UTF-16 that no UTF-8 text can carry (a lone surrogate): each marker
    // character of the text becomes the code units given for it.
    const json replacements = step.value("replace_units", json::object());
    for (const auto& [marker, units] : replacements.items()) {
      std::wstring with;
      // The units come as plain numbers: {"~": [55296]} turns each '~' into the single unit
      // 0xD800. The change is made after the conversion to UTF-16 and in both forms of the
      // message, so the two still agree.
      for (const json& unit : units) with.push_back(static_cast<wchar_t>(unit.get<unsigned>()));
      for (std::wstring* target : {&args->as_string, &args->as_json}) {
        const std::wstring mark = wide(marker);
        // Goes on behind the text just inserted, so units that happen to contain the marker are
        // not replaced again.
        for (std::size_t at = target->find(mark); at != std::wstring::npos; at = target->find(mark, at + with.size())) {
          target->replace(at, mark.size(), with);
        }
      }
    }
  }
  return args;
}

// Events of an earlier web view (`webview`: its index among those made, the
// first by default), already on their way when the host closed it: each goes
// to every handler the host ever registered on it for that event, removed or
// not. `events`: {"event": "web_message", ...the fields of a "message"
// step}, {"event": "new_window", "uri"}, {"event": "process_failed",
// "kind"}, {"event": "navigation_completed", "web_error_status"}.
void stale_events(const json& step) {
  const std::size_t which = step.value("webview", 0);
  // An index outside the list is logged as an event and ends the step; the caller still goes on to
  // the next one.
  if (which >= g_webviews.size()) return log_event("stale_event", {{"error", "no such web view"}});
  WebView* w = g_webviews[which];
  for (const json& e : step.value("events", json::array())) {
    const std::string event = e.value("event", "");
    int handlers = 0;
    if (event == "web_message") {
      std::string text;
      auto* args = step_message(e, text);
      handlers = w->events.raise_stale<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", &w->iface,
                                                                                     &args->iface);
    } else if (event == "new_window") {
      auto* args = make_new_window_args({{"uri", e.value("uri", "")}});
      handlers = w->events.raise_stale<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", &w->iface,
                                                                                     args->first());
    } else if (event == "process_failed") {
      auto* args = make_process_failed_args(process_failed_kind(e.value("kind", json(1))));
      handlers = w->events.raise_stale<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", &w->iface, &args->iface);
    } else if (event == "navigation_completed") {
      // Takes a new id from the web view, so the late completion belongs to no navigation the host
      // has seen start.
      auto* args = make_completed_args(false, e.value("web_error_status", 6), w->next_navigation++);
      handlers = w->events.raise_stale<ICoreWebView2NavigationCompletedEventHandler>("NavigationCompleted", &w->iface,
                                                                                      &args->iface);
    }
    // Logged for each event, also for a name not handled above, which then shows 0 handlers.
    // "closed" records whether the host had really closed the web view by then.
    log_event("stale_event", {{"event", event}, {"webview", which}, {"closed", w->closed}, {"handlers", handlers}});
  }
}

// ---------------------------------------------------------------- downloads

struct DownloadOperation : Base<ICoreWebView2DownloadOperation> {
  std::wstring uri;
  std::wstring path;  // the result path the host left
  // What the host is told to expect. The number of bytes that arrive is set separately in
  // Transfer, so a download can stop short of it.
  INT64 total = -1;   // the stated length; -1: none
  INT64 received = 0;
  // 0 while running, 1 when interrupted, 2 when completed, matching the names in log_download_end.
  COREWEBVIEW2_DOWNLOAD_STATE state = 0;
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = 0;
  bool cancel_asked = false;
  Registrations events;
};

DownloadOperation* make_operation() {
  static const ICoreWebView2DownloadOperationVtbl vt = [] {
    auto v = stub_vtable_ICoreWebView2DownloadOperation();
    using Op = ICoreWebView2DownloadOperation;
    // The getters below don't log, unlike those of most objects above. What the log keeps of a
    // download is the registrations, the Cancel calls and the events the transfer writes.
    set_unknown<DownloadOperation, Op>(v, IID_ICoreWebView2DownloadOperation, "ICoreWebView2DownloadOperation");
    STANDIN_EVENT_AS(DownloadOperation, ICoreWebView2DownloadOperation, BytesReceivedChanged,
                     ICoreWebView2BytesReceivedChangedEventHandler)
    STANDIN_EVENT_AS(DownloadOperation, ICoreWebView2DownloadOperation, StateChanged,
                     ICoreWebView2StateChangedEventHandler)
    v.get_Uri = [](Op* s, LPWSTR* out) -> HRESULT { return co_string(self_of<DownloadOperation>(s)->uri, out); };
    v.get_ResultFilePath = [](Op* s, LPWSTR* out) -> HRESULT {
      return co_string(self_of<DownloadOperation>(s)->path, out);
    };
    v.get_TotalBytesToReceive = [](Op* s, INT64* out) -> HRESULT {
      if (!out) return E_POINTER;
      *out = self_of<DownloadOperation>(s)->total;
      return S_OK;
    };
    v.get_BytesReceived = [](Op* s, INT64* out) -> HRESULT {
      if (!out) return E_POINTER;
      *out = self_of<DownloadOperation>(s)->received;
      return S_OK;
    };
    v.get_State = [](Op* s, COREWEBVIEW2_DOWNLOAD_STATE* out) -> HRESULT {
      if (!out) return E_POINTER;
      *out = self_of<DownloadOperation>(s)->state;
      return S_OK;
    };
    v.get_InterruptReason = [](Op* s, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* out) -> HRESULT {
      if (!out) return E_POINTER;
      *out = self_of<DownloadOperation>(s)->reason;
      return S_OK;
    };
    v.Cancel = [](Op* s) -> HRESULT {
      log_call("ICoreWebView2DownloadOperation::Cancel");
      // Only asks. The transfer notices the flag on its next turn, removes the partial file and
      // raises StateChanged from there, so the host doesn't get that event inside its own Cancel
      // call.
      self_of<DownloadOperation>(s)->cancel_asked = true;
      return S_OK;
    };
    return v;
  }();
  auto* op = new DownloadOperation{};
  op->iface.lpVtbl = &vt;
  return op;
}

struct DownloadArgs : Base<ICoreWebView2DownloadStartingEventArgs> {
  // Made before the args and still alive after them: the host may keep the operation and its
  // registrations for the whole transfer.
  DownloadOperation* operation = nullptr;
  BOOL cancel = FALSE;
  BOOL handled = FALSE;  // TRUE: the runtime's own download dialog is not shown
  std::wstring path;     // where the runtime would save it
  Deferral* deferral = nullptr;
  std::function<void()> on_deferral_complete;
};

DownloadArgs* make_download_args(DownloadOperation* operation) {
  static const ICoreWebView2DownloadStartingEventArgsVtbl vt = [] {
    using A = ICoreWebView2DownloadStartingEventArgs;
    auto v = stub_vtable_ICoreWebView2DownloadStartingEventArgs();
    set_unknown<DownloadArgs, A>(v, IID_ICoreWebView2DownloadStartingEventArgs,
                                 "ICoreWebView2DownloadStartingEventArgs");
    v.get_DownloadOperation = [](A* s, ICoreWebView2DownloadOperation** out) -> HRESULT {
      if (!out) return E_POINTER;
      auto* op = self_of<DownloadArgs>(s)->operation;
      add_ref(&op->iface);
      *out = &op->iface;
      return S_OK;
    };
    v.put_Cancel = [](A* s, BOOL cancel) -> HRESULT {
      log_call("ICoreWebView2DownloadStartingEventArgs::put_Cancel", {{"cancel", cancel != FALSE}});
      self_of<DownloadArgs>(s)->cancel = cancel;
      return S_OK;
    };
    v.get_ResultFilePath = [](A* s, LPWSTR* out) -> HRESULT { return co_string(self_of<DownloadArgs>(s)->path, out); };
    v.put_ResultFilePath = [](A* s, LPCWSTR path) -> HRESULT {
      log_call("ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath", {{"path", utf8(path)}});
      // A null path is refused and the path proposed by the runtime stays in place.
      if (path == nullptr) return E_INVALIDARG;
      self_of<DownloadArgs>(s)->path = path;
      return S_OK;
    };
    v.put_Handled = [](A* s, BOOL handled) -> HRESULT {
      log_call("ICoreWebView2DownloadStartingEventArgs::put_Handled", {{"handled", handled != FALSE}});
      self_of<DownloadArgs>(s)->handled = handled;
      return S_OK;
    };
    v.GetDeferral = [](A* s, ICoreWebView2Deferral** out) -> HRESULT {
      log_call("ICoreWebView2DownloadStartingEventArgs::GetDeferral");
      if (!out) return E_POINTER;
      auto* a = self_of<DownloadArgs>(s);
      if (!a->deferral) a->deferral = make_deferral([a] { if (a->on_deferral_complete) a->on_deferral_complete(); });
      add_ref(&a->deferral->iface);
      *out = &a->deferral->iface;
      return S_OK;
    };
    return v;
  }();
  auto* a = new DownloadArgs{};
  a->iface.lpVtbl = &vt;
  a->operation = operation;
  return a;
}

// Not reset once set, so a download with "hold" that starts after a release runs straight through.
bool g_download_released = false;  // a held download goes on (release_download)

void download_state(DownloadOperation* op, COREWEBVIEW2_DOWNLOAD_STATE state,
                    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
  // State and reason are both stored before the event, because the event itself carries no
  // arguments and a handler learns the outcome by asking the operation.
  op->state = state;
  op->reason = reason;
  op->events.raise<ICoreWebView2StateChangedEventHandler>("StateChanged", &op->iface, static_cast<IUnknown*>(nullptr));
}

std::wstring partial_of(const DownloadOperation* op) { return op->path + L".crdownload"; }

void log_download_end(const DownloadOperation* op) {
  // Indexed by the operation's state, so it relies on that being 0 to 2, the values the transfer
  // assigns.
  static const char* states[] = {"in_progress", "interrupted", "completed"};
  WIN32_FILE_ATTRIBUTE_DATA file{};
  const bool exists = GetFileAttributesExW(op->path.c_str(), GetFileExInfoStandard, &file) != FALSE;
  log_event("download_end", {{"uri", utf8(op->uri.c_str())},
                             {"state", states[op->state]},
                             {"reason", op->reason},
                             {"path", utf8(op->path.c_str())},
                             {"exists", exists},
                             {"size", exists ? file.nFileSizeLow : 0},
                             {"partial_exists", GetFileAttributesW(partial_of(op).c_str()) != INVALID_FILE_ATTRIBUTES}});
}

// The transfer, a chunk per turn of the loop, written to "<path>.crdownload"
// and moved to the path at its end, replacing what is there, as the runtime
// does. `deliver` bytes arrive (fewer than stated: cut off); held after the
// first chunk until released or cancelled.
struct Transfer {
  DownloadOperation* op;
  INT64 deliver;
  // The most bytes written per turn. With deliver 2500 and chunk 1000 the turns bring 1000, 1000
  // and 500.
  INT64 chunk;
  bool hold;
  bool interrupt;  // ends INTERRUPTED (NETWORK_FAILED) rather than COMPLETED
  // Remembers that the hold has been logged, so the polling every 25 ms doesn't write the same
  // event again and again.
  bool held = false;
};

void transfer(std::shared_ptr<Transfer> t) {
  DownloadOperation* op = t->op;
  // Looked at first on each turn, so a cancel ends a held download, and one that arrives after the
  // last chunk but before the final turn still prevents the file from appearing.
  if (op->cancel_asked) {
    DeleteFileW(partial_of(op).c_str());
    download_state(op, 1, 26);  // USER_CANCELED
    return log_download_end(op);
  }
  // The test for received > 0 lets the first chunk through, so a held download has a partial file
  // and some progress for the host to show.
  if (t->hold && op->received > 0 && !g_download_released) {
    if (!t->held) log_event("download_held", {{"uri", utf8(op->uri.c_str())}, {"received", op->received}});
    t->held = true;
    return post_after(25, [t] { transfer(t); });
  }
  if (op->received < t->deliver) {
    const INT64 n = std::min(t->chunk, t->deliver - op->received);
    // Opened for appending and created if missing, then closed again on each turn, so no handle
    // stays open while the host's handlers run or when the partial file is deleted or moved.
    HANDLE f = CreateFileW(partial_of(op).c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    const std::string bytes(static_cast<std::size_t>(n), 'x');
    DWORD written = 0;
    if (f != INVALID_HANDLE_VALUE) {
      WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(f);
    }
    op->received += n;
    op->events.raise<ICoreWebView2BytesReceivedChangedEventHandler>("BytesReceivedChanged", &op->iface,
                                                                     static_cast<IUnknown*>(nullptr));
    // One chunk per turn of the message loop. The host can handle the progress event, repaint or
    // cancel before the next one.
    return post([t] { transfer(t); });
  }
  if (t->interrupt) {
    DeleteFileW(partial_of(op).c_str());
    download_state(op, 1, 12);  // NETWORK_FAILED
  } else {
    // The file gets its final name before the state changes, so a handler told of the completion
    // finds it at the result path.
    MoveFileExW(partial_of(op).c_str(), op->path.c_str(), MOVEFILE_REPLACE_EXISTING);
    download_state(op, 2, 0);
  }
  log_download_end(op);
}

// A download the page starts: with `user_initiated`, as a click on a link
// would, the navigation to it starts first (a user action the runtime
// reports); then DownloadStarting, and once the host has answered (its
// handler returned, or the deferral it took completed) the transfer.
void download(WebView* w, const json& step) {
  const std::wstring folder = own_folder() + L"\\Downloads";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring uri = wide(step.value("uri", ""));
  if (step.value("user_initiated", false)) {
    auto* starting = make_starting_args(uri, true, w->next_navigation++);
    w->events.raise<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", &w->iface, &starting->iface);
  }
  auto* op = make_operation();
  op->uri = uri;
  op->total = step.value("stated", static_cast<INT64>(-1));
  auto* args = make_download_args(op);
  args->path = folder + L"\\" + wide(step.value("name", "download"));
  // Without "deliver" as many bytes arrive as were stated, or 4000 when no length was. A "deliver"
  // below the stated length together with "interrupt" plays a connection cut off half way.
  auto t = std::make_shared<Transfer>(Transfer{op, step.value("deliver", op->total > 0 ? op->total : INT64{4000}),
                                               step.value("chunk", INT64{1000}), step.value("hold", false),
                                               step.value("interrupt", false)});
  const int handlers =
      w->events.raise<ICoreWebView2DownloadStartingEventHandler>("DownloadStarting", &w->iface, &args->iface);
  const auto answered = [args, op, t, handlers] {
    // Copied only now, because the host may have changed the path in its handler or at any time
    // before completing the deferral. The transfer goes by the operation's path alone.
    op->path = args->path;
    log_event("download_started", {{"uri", utf8(op->uri.c_str())},
                                   {"handlers", handlers},
                                   {"deferred", args->deferral != nullptr},
                                   {"cancel", args->cancel != FALSE},
                                   {"handled", args->handled != FALSE},
                                   {"path", utf8(op->path.c_str())}});
    if (!args->cancel) return transfer(t);
    download_state(op, 1, 26);  // USER_CANCELED: nothing saved, no dialog
    log_download_end(op);
  };
  // A deferral completed inside the handler counts as an answer already given. Its posted callback
  // then finds on_deferral_complete empty and does nothing, so the transfer starts once.
  if (args->deferral && !args->deferral->completed) {
    args->on_deferral_complete = answered;
  } else {
    answered();
  }
}

// The question window the client shows over `parent` (a dialog it owns), or null.
HWND question_over(HWND parent) {
  struct Search {
    HWND parent;
    HWND found = nullptr;
  } search{parent};
  // Goes through the top-level windows of this thread only, which is enough because the tasks run
  // on the host's UI thread.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM arg) -> BOOL {
        auto* s = reinterpret_cast<Search*>(arg);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        // #32770 is the window class of standard dialogs, message boxes included. Owner and
        // visibility have to fit as well, so a dialog belonging to another window isn't answered
        // by mistake.
        if (wcscmp(name, L"#32770") != 0 || GetWindow(hwnd, GW_OWNER) != s->parent || !IsWindowVisible(hwnd)) {
          return TRUE;
        }
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits for the client's question over the window, logs it (`question`: its
// title and the texts and buttons inside) and presses the button labelled
// `button`, as its user would.
void answer_question(WebView* w, const json& step, std::size_t index) {
  HWND parent = w->parent;
  const std::string label = step.value("button", "");
  // A modal question runs a message loop of its own inside the host, and that loop dispatches to
  // the queue window like any other. This is why the polling goes on while the question is open.
  wait_until(index, "a question over the window", [parent] { return question_over(parent) != nullptr; },
             deadline_of(step), [parent, label] {
               HWND dialog = question_over(parent);
               wchar_t title[256] = {};
               GetWindowTextW(dialog, title, 256);
               HWND button = button_labelled(dialog, wide(label));
               log_event("question", {{"title", utf8(title)}, {"children", children_json(dialog)},
                                      {"button", label}, {"found", button != nullptr}});
               // Sent, not posted: the click is handled before this returns, and so before the
               // next step is queued. If no button has the label, nothing is pressed and the
               // "question" event says so.
               if (button) SendMessageW(button, BM_CLICK, 0, 0);
             });
}

// A round trip through the client: a message naming a document (without a
// request, so any page's gets the malformed-message answer), and the wait for
// that answer. This step runs from the UI thread's queue behind whatever the
// client posted in answer to the steps before, and the client answers from
// that same thread, so once the answer is in, all of that has run and is in
// the log. It is how a scenario shows that something did NOT follow.
void round_trip(WebView* w, const json& step, std::size_t index) {
  const std::string answer = "ICoreWebView2::PostWebMessageAsString";
  // Taken before the message is raised, as the host may answer while its handler is still running.
  // If it were read afterwards, that answer would already be counted and the wait would be for one
  // more.
  const int want = g_calls[answer] + 1;
  auto* args = make_message_args();
  args->source = w->source;
  args->is_string = true;
  args->as_string = LR"({"doc":"ee"})";
  args->as_json = wide(json(utf8(args->as_string.c_str())).dump());
  log_event("round_trip", {{"source", utf8(w->source.c_str())}});
  w->events.raise<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", &w->iface, &args->iface);
  wait_until(index, "the answer to the round trip's message", [answer, want] { return g_calls[answer] >= want; },
             deadline_of(step));
}

void wait_for_probe(std::size_t index) {
  // Polls from the queue without blocking. Waiting for the helper thread here would keep this
  // thread from answering the very message being timed.
  if (g_probe == 0) return post_after(25, [index] { wait_for_probe(index); });
  log_event("window_answered", {{"answered", g_probe == 1}});
  next_step(index + 1);
}

// A page's click handler calling window.open in a loop: the runtime marks
// the first request user-initiated (opening a window uses up the click),
// the rest not, and raises them one after another. Meanwhile another thread
// asks the window for an answer.
void new_window_burst(WebView* w, const json& step, std::size_t index) {
  const int count = step.value("count", 1000);
  const std::string prefix = step.value("uri_prefix", "https://example.com/burst/");
  // Started before the loop, so that its message is already under way while the requests keep this
  // thread busy.
  start_probe(w->parent);
  int handled = 0;
  for (int i = 0; i < count; ++i) {
    auto* args = make_new_window_args({{"uri", prefix + std::to_string(i)}, {"user_initiated", i == 0}});
    // A web view the shell supplies is navigated by the runtime.
    args->then = [args] {
      // Runs only if the host takes a deferral and completes it. It navigates the view that was
      // supplied and doesn't report back to the step.
      if (args->new_window) navigate(self_of<WebView>(args->new_window), args->uri, false, -1, false, nullptr);
    };
    w->events.raise<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", &w->iface, args->first());
    // Counts requests settled by the time the handler returned: marked handled and given no
    // window. A request the host put off with a deferral isn't included unless it was marked
    // straight away.
    handled += args->handled != FALSE && args->new_window == nullptr;
  }
  log_event("burst", {{"count", count},
                      {"handled", handled},
                      {"children", children_json(w->parent)},
                      {"bounds", w->controller ? rect_json(w->controller->bounds) : json()}});
  wait_for_probe(index);
}

// A page's request for a new window, and what came of it once the shell let
// it go on (at once, or when it completed the request's deferral). A web
// view the shell supplied is the page's new window: the runtime navigates it
// to the request's address, and its page keeps the requesting one as its
// opener; the scenario goes on acting on the opener.
void new_window(WebView* opener, const json& step, std::size_t index) {
  auto* args = make_new_window_args(step);
  const int handlers =
      opener->events.raise<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", &opener->iface, args->first());
  // Runs at once or from the deferral's completion. The step is captured by copy because
  // run_steps, which owns the original, has returned by then in the deferred case.
  auto finish = [opener, args, handlers, step, index] {
    auto* supplied = args->new_window ? self_of<WebView>(args->new_window) : nullptr;
    json result = {{"uri", step.value("uri", "")},
                   {"handlers", handlers},
                   {"handled", args->handled != FALSE},
                   {"new_window", supplied != nullptr},
                   {"deferred", args->deferral != nullptr},
                   {"runtime_popup", args->handled == FALSE && supplied == nullptr}};
    // Creating the supplied view may have made it the current one, which happens when the host
    // took no deferral. This puts the scenario back on the page that asked.
    g_current = opener;
    if (supplied == nullptr) {
      log_event("new_window_result", result);
      return next_step(index + 1);
    }
    supplied->opener = opener;
    g_popup = supplied;
    result["same_environment"] = supplied->environment == opener->environment;
    // A view supplied for a request should arrive fresh. This records whether the host had already
    // navigated it or anything had been committed in it, and the script count shows what was
    // installed beforehand.
    result["navigated_before"] = supplied->host_navigations > 0 || !supplied->history.empty();
    result["scripts_before"] = supplied->scripts;
    result["window"] = window_json(supplied->parent);
    result["opener_window"] = window_json(opener->parent);
    result["bounds"] = supplied->controller ? rect_json(supplied->controller->bounds) : json();
    log_event("new_window_result", result);
    if (step.contains("download")) {
      // The address is a download's: the engine's navigation there becomes
      // that download, and no document of its own ever commits in the window.
      json download_step = step.at("download");
      download_step["uri"] = utf8(args->uri.c_str());
      download(supplied, download_step);
      return next_step(index + 1);
    }
    navigate(supplied, args->uri, false, -1, false, [index] { next_step(index + 1); });
  };
  // With a deferral the step doesn't go on until the host completes it. Setting the callback after
  // the event is in time even if Complete was called inside the handler, because the completion is
  // posted.
  if (args->deferral == nullptr) return finish();
  args->then = finish;
}

void run_steps(std::size_t index) {
  // A copy for this one step. References into it stay valid whatever the handlers do, and a change
  // a step makes to g_scenario is seen when run_steps next starts.
  const json steps = g_scenario.value("steps", json::array());
  // The end of the list is marked with an event of its own, so "steps_done" in the log says that
  // the scenario ran through to its last step.
  if (index >= steps.size()) {
    log_event("steps_done");
    return;
  }
  const json& step = steps[index];
  const std::string what = step.value("do", "");
  WebView* w = g_current;
  log_event("step", {{"index", index}, {"do", what}});
  // "view": "popup" acts on the last window a page opened instead.
  if (step.value("view", "") == "popup") w = g_popup;
  // Reached when a step asks for the popup before a page has opened one. The step is skipped with
  // a log entry and the scenario goes on.
  if (w == nullptr) {
    log_event("step_skipped", {{"why", "no web view"}});
    return next_step(index + 1);
  }
  if (what == "hand_over") {
    auto [target, replace] = hand_over_target(w->document);
    log_event("hand_over", {{"uri", utf8(target.c_str())}, {"replace", replace}});
    // The document shown holds no http address to go to, so nothing is navigated; the empty "uri"
    // in the event above shows it.
    if (target.empty()) return next_step(index + 1);
    navigate(w, target, replace, step.value("web_error_status", -1), false, [index] { next_step(index + 1); },
             wide(step.value("redirect_to", "")));
  } else if (what == "navigate") {
    navigate(w, wide(step.value("uri", "")), step.value("replace", false), step.value("web_error_status", -1),
             step.value("user_initiated", true), [index] { next_step(index + 1); },
             wide(step.value("redirect_to", "")));
  } else if (what == "message") {
    std::string text;
    auto* args = step_message(step, text);
    // The length is that of the text in UTF-8 bytes, before any units are replaced, and is logged
    // ahead of the event so that it stands before the calls the host makes in answer.
    log_event("web_message", {{"source", step.value("source", "")}, {"length", text.size()}});
    w->events.raise<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", &w->iface, &args->iface);
    next_step(index + 1);
  } else if (what == "new_window") {
    new_window(w, step, index);
  } else if (what == "window_close") {
    // The page's window.close(): the event carries no arguments.
    log_event("window_close", {{"window", window_json(w->parent)}});
    const int handlers = w->events.raise<ICoreWebView2WindowCloseRequestedEventHandler>(
        "WindowCloseRequested", &w->iface, static_cast<IUnknown*>(nullptr));
    log_event("window_close_raised", {{"handlers", handlers}});
    next_step(index + 1);
  } else if (what == "title") {
    // The page's document title changes (a <title>, document.title).
    w->title = wide(step.value("title", ""));
    // The new title is stored first, since the event has null args and the handler has to ask for
    // it. The window is logged after the handlers, so its caption shows whether the host took the
    // title over.
    w->events.raise<ICoreWebView2DocumentTitleChangedEventHandler>("DocumentTitleChanged", &w->iface,
                                                                    static_cast<IUnknown*>(nullptr));
    log_event("title_changed", {{"title", step.value("title", "")}, {"window", window_json(w->parent)}});
    next_step(index + 1);
  } else if (what == "new_window_burst") {
    new_window_burst(w, step, index);
  } else if (what == "offline_retry") {
    // What the offline page's script does when its countdown ends (or Retry
    // is pressed): replaces itself with the address in its query. Waits for
    // the page to be shown first.
    const long deadline = step.contains("deadline") ? step["deadline"].get<long>()
                                                    : static_cast<long>(GetTickCount()) + step.value("timeout_ms", 60000);
    const std::string source = utf8(w->source.c_str());
    const std::string page = "/__shell/offline.html?";
    if (source.find(page) == std::string::npos) {
      if (static_cast<long>(GetTickCount()) - deadline >= 0) {
        log_event("offline_retry", {{"error", "the offline page is not shown"}, {"source", source}});
        return next_step(index + 1);
      }
      // Kept in the scenario because the step is run again from the start 25 ms later with a fresh
      // copy of the list. Each pass also logs a "step" event with the same index.
      g_scenario["steps"][index]["deadline"] = deadline;
      return next_step(index, 25);
    }
    const std::string address = query_value(source, "address");
    log_event("offline_retry", {{"source", source}, {"address", address}, {"retry", query_value(source, "retry")}});
    // Replaces the offline page in the history, as location.replace does, so going back doesn't
    // lead to it. "web_error_status" lets the retry fail again.
    navigate(w, wide(address), true, step.value("web_error_status", -1), false, [index] { next_step(index + 1); });
  } else if (what == "permission") {
    static const std::map<std::string, int> kinds = {
        {"unknown", 0},       {"microphone", 1},     {"camera", 2}, {"geolocation", 3}, {"notifications", 4},
        {"other_sensors", 5}, {"clipboard_read", 6}, {"multiple_automatic_downloads", 7}, {"file_read_write", 8},
        {"autoplay", 9},      {"local_fonts", 10},   {"midi_system_exclusive_messages", 11},
        {"window_management", 12}};
    const json kind = step.value("kind", json("unknown"));
    auto* args = make_permission_args();
    args->uri = wide(step.value("uri", ""));
    // A name must be one from the table: at() throws for others. A number is passed on as it
    // stands.
    args->kind = kind.is_number_integer() ? kind.get<int>() : kinds.at(kind.get<std::string>());
    args->user_initiated = step.value("user_initiated", true);
    int handlers = w->events.raise<ICoreWebView2PermissionRequestedEventHandler>(
        "PermissionRequested", &w->iface, reinterpret_cast<ICoreWebView2PermissionRequestedEventArgs*>(&args->iface));
    // The runtime reads the answer when the handler returns, or when the
    // deferral it took is completed.
    const auto result = [args, handlers, uri = step.value("uri", "")] {
      static const char* states[] = {"default", "allow", "deny"};
      log_event("permission_result",
                {{"uri", uri},
                 {"kind", args->kind},
                 {"handlers", handlers},
                 {"deferred", args->deferral != nullptr},
                 {"saves_in_profile", args->saves_in_profile != FALSE},
                 {"state", args->state >= 0 && args->state <= 2 ? states[args->state] : "invalid"}});
    };
    // The same rule as for downloads: an answer is read now unless a deferral is still open. The
    // next step is queued in either case, so a scenario can do other things while the question is
    // pending.
    if (args->deferral && !args->deferral->completed) {
      args->on_deferral_complete = result;
    } else {
      result();
    }
    next_step(index + 1);
  } else if (what == "download") {
    download(w, step);
    next_step(index + 1);
  } else if (what == "release_download") {
    g_download_released = true;
    next_step(index + 1);
  } else if (what == "answer_question") {
    answer_question(w, step, index);
  } else if (what == "process_failed") {
    const int kind = process_failed_kind(step.value("kind", json(1)));
    auto* args = make_process_failed_args(kind);
    log_event("process_failed", {{"kind", kind}});
    if (kind == 0) {
      // The browser process is the environment's: every web view of it that
      // is still open reports its end, each with an event of its own.
      for (WebView* other : g_webviews) {
        // Leaves out views of other environments, views the host has closed and views already
        // reported as gone, so one view gets the event for its browser process once at most. The
        // loop includes the view the step acts on.
        if (other->environment != w->environment || other->closed || other->dead) continue;
        other->dead = true;
        other->events.raise<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", &other->iface, &args->iface);
      }
    } else {
      // Other kinds concern one web view and don't mark it as dead, so the same step can be
      // repeated on it.
      w->events.raise<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", &w->iface, &args->iface);
    }
    next_step(index + 1);
  } else if (what == "stale_events") {
    stale_events(step);
    next_step(index + 1);
  } else if (what == "round_trip") {
    round_trip(w, step, index);
  } else if (what == "wait_for_page") {
    // The page shown (in the web view the scenario acts on then) has this in its address.
    const std::string part = step.value("contains", "");
    // Looks at g_current on every check and not at the view found when the step began, so a page
    // shown in a web view the host creates meanwhile also ends the wait.
    wait_until(index, "a page whose address has " + part,
               [part] { return g_current && utf8(g_current->source.c_str()).find(part) != std::string::npos; },
               deadline_of(step));
  } else if (what == "wait_for_opened") {
    const int count = step.value("count", 1);
    wait_until(index, "the open recorder's line " + std::to_string(count),
               [count] { return opened_lines() >= count; }, deadline_of(step));
  } else if (what == "wait_for") {
    wait_for(index, step.value("call", ""), step.value("count", 1),
             static_cast<long>(GetTickCount()) + step.value("timeout_ms", 60000));
  } else if (what == "log_window") {
    log_event("window", {{"window", window_json(w->parent)},
                         {"bounds", w->controller ? rect_json(w->controller->bounds) : json()},
                         {"history", [&] {
                            json list = json::array();
                            for (const auto& h : w->history) list.push_back(utf8(h.c_str()));
                            return list;
                          }()},
                         {"history_index", w->history_index},
                         {"children", children_json(w->parent)},
                         {"source", utf8(w->source.c_str())}});
    next_step(index + 1);
  } else if (what == "press") {
    // As the user's click on a button of the shell's own: only one that is
    // shown can be pressed.
    HWND button = button_labelled(w->parent, wide(step.value("text", "")));
    // A button that exists but is hidden is logged as found and not shown, and is not pressed, so
    // the log tells a missing button from one the host has put away.
    const bool shown = button != nullptr && IsWindowVisible(button);
    log_event("pressed", {{"text", step.value("text", "")}, {"found", button != nullptr}, {"shown", shown}});
    if (shown) SendMessageW(button, BM_CLICK, 0, 0);
    next_step(index + 1);
  } else if (what == "resize_parent") {
    // As a user's drag would: the outer size, physical pixels.
    // WM_SIZE comes within the call: what the shell does about it is done
    // (or queued ahead of the next step) when it returns.
    SetWindowPos(w->parent, nullptr, 0, 0, step.value("width", 0), step.value("height", 0),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    next_step(index + 1);
  } else if (what == "dpi_changed") {
    // As the system does when the window moves to a display of another
    // scale: WM_DPICHANGED with the new DPI and a suggested rectangle (here
    // the window's own, so that only the scale changes).
    const unsigned dpi = step.value("dpi", 96u);
    RECT suggested{};
    GetWindowRect(w->parent, &suggested);
    // Sent, so the host has adapted to the new scale before the event is logged. The DPI goes into
    // both halves of the WPARAM, as Windows reports the horizontal and the vertical value there.
    SendMessageW(w->parent, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    log_event("dpi_changed", {{"dpi", dpi}});
    next_step(index + 1);
  } else if (what == "close_parent") {
    log_event("close_requested", {{"window", window_json(w->parent)}});
    // Posted, so the close is handled by the host's loop and not inside this step. The next step
    // is queued behind it on the same thread and therefore finds the close already dealt with,
    // unless the host put it off.
    PostMessageW(w->parent, WM_CLOSE, 0, 0);
    next_step(index + 1);
  } else if (what == "close_every_parent") {
    // Each window that holds an open web view, as its user would close it.
    std::vector<HWND> parents;
    for (WebView* other : g_webviews) {
      // Several web views can share a window, so a parent already in the list is passed over and
      // gets only one WM_CLOSE.
      if (other->closed || !IsWindow(other->parent) || std::ranges::count(parents, other->parent)) continue;
      parents.push_back(other->parent);
      log_event("close_requested", {{"window", window_json(other->parent)}});
      PostMessageW(other->parent, WM_CLOSE, 0, 0);
    }
    next_step(index + 1);
  } else if (what == "minimize_parent") {
    // Minimised within the call, as the log says.
    ShowWindow(w->parent, SW_MINIMIZE);
    log_event("minimized", {{"iconic", IsIconic(w->parent) != FALSE}});
    next_step(index + 1);
  } else if (what == "launch_again") {
    // The same executable, started again while this one runs (inheriting its
    // variables, so it would find this runtime too); this thread keeps
    // answering its messages meanwhile.
    HWND parent = w->parent;
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(exe) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line it is given, so it gets the string's own buffer
    // and not a constant.
    if (!CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      log_event("second_launch", {{"started", false}, {"error", static_cast<long long>(GetLastError())}});
      return next_step(index + 1);
    }
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(step.value("timeout_ms", 30000));
    bool ended = false;
    while (!ended && static_cast<long>(GetTickCount() - deadline) < 0) {
      // Wakes when the process ends, when a message arrives, or after 100 ms. Waiting on the
      // process alone would block if the second instance sends this window a message and waits for
      // the reply.
      DWORD woke = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT);
      if (woke == WAIT_OBJECT_0) {
        ended = true;
      } else {
        MSG msg;
        // Drains the queue completely, as the wait above reports only input that is new since the
        // last look. Tasks of the engine can run from this loop too, while the step is still going
        // on.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
    }
    DWORD status = STILL_ACTIVE;
    // A second instance that outlives its time is ended, so it can't linger behind the run.
    // "ended": false in the event marks this case.
    if (!ended) TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Restoring is asynchronous: let it arrive.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    log_event("second_launch", {{"started", true},
                                {"ended", ended},
                                {"status", static_cast<long long>(status)},
                                {"iconic", IsIconic(parent) != FALSE},
                                {"foreground", GetForegroundWindow() == parent},
                                {"window", window_json(parent)}});
    next_step(index + 1);
  } else if (what == "end_session") {
    // As the system does at log-off: asks, then, when no one objects, tells.
    HWND parent = w->parent;
    log_event("end_session", {{"window", window_json(parent)}});
    const LRESULT answer = SendMessageW(parent, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    log_event("query_end_session_answered", {{"answer", static_cast<long long>(answer)}});
    // WM_ENDSESSION follows only if the window agreed by answering something other than 0. The
    // window is logged once more afterwards, as the host may have destroyed it in the meantime.
    if (answer != 0) SendMessageW(parent, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    log_event("session_ended", {{"window", window_json(parent)}});
    next_step(index + 1);
  } else {
    // A misspelt "do" is logged and passed over, so the remaining steps still run.
    log_event("step_unknown", {{"do", what}});
    next_step(index + 1);
  }
}

int g_environment_attempts = 0;

}  // namespace
}  // namespace standin

using namespace standin;

// The runtime's entry point, as the loader (or a program bypassing it) calls it.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // Only the first call reads the scenario. A reload on a later attempt would bring back the
  // original text and lose what the steps have stored in it.
  if (g_environment_attempts == 0) load_scenario();
  ensure_queue();
  const int attempt = g_environment_attempts++;
  json details = {{"attempt", attempt},
                  {"check_running_instance", check_running_instance},
                  {"runtime_type", runtime_type},
                  {"user_data_folder", user_data_folder ? json(utf8(user_data_folder)) : json()}};
  // The options object, asked as a runtime asks it.
  if (options) {
    ICoreWebView2EnvironmentOptions* o = nullptr;
    // The C-style options interface is asked for through the host's ordinary IUnknown, and the
    // result is logged whether or not it succeeds. A refusal doesn't stop the environment from
    // being made.
    HRESULT hr = options->QueryInterface(IID_ICoreWebView2EnvironmentOptions, reinterpret_cast<void**>(&o));
    details["options_query"] = hex(hr);
    if (SUCCEEDED(hr) && o) {
      LPWSTR text = nullptr;
      if (SUCCEEDED(o->lpVtbl->get_AdditionalBrowserArguments(o, &text))) {
        // A null text is logged as JSON null and an empty one as "", so the two can be told apart.
        // The string belongs to the caller here, hence the CoTaskMemFree, which accepts null.
        details["additional_browser_arguments"] = text ? json(utf8(text)) : json();
        CoTaskMemFree(text);
      }
      // Cleared before each call, since the pointer from the call before has just been freed.
      text = nullptr;
      if (SUCCEEDED(o->lpVtbl->get_TargetCompatibleBrowserVersion(o, &text))) {
        details["target_compatible_browser_version"] = text ? json(utf8(text)) : json();
        CoTaskMemFree(text);
      }
      text = nullptr;
      if (SUCCEEDED(o->lpVtbl->get_Language(o, &text))) {
        details["language"] = text ? json(utf8(text)) : json();
        CoTaskMemFree(text);
      }
      o->lpVtbl->Release(o);
    }
  }
  // A scenario can make this call fail in two ways. "environment_returns" sets what the call
  // itself returns, while "environment" sets what the handler is told later. Both are indexed by
  // attempt with the last entry repeating, but this one has to be a list.
  const HRESULT returned = [&] {
    auto it = g_scenario.find("environment_returns");
    if (it == g_scenario.end() || !it->is_array() || it->empty()) return S_OK;
    return hresult_of((*it)[std::min<std::size_t>(static_cast<std::size_t>(attempt), it->size() - 1)]);
  }();
  const HRESULT result = nth_result("environment", attempt);
  details["returns"] = hex(returned);
  details["answer"] = hex(result);
  log_call("CreateWebViewEnvironmentWithOptionsInternal", std::move(details));
  // When the call itself fails the handler is not invoked, whatever "environment" says. The
  // attempt has been counted and logged by then.
  if (FAILED(returned)) return returned;
  if (handler == nullptr) return E_POINTER;
  add_ref(handler);
  // The handler runs from the host's message loop after this call has returned, holding the
  // reference taken above. A host that doesn't run a loop on this thread won't hear back.
  post([handler, result, attempt] {
    if (FAILED(result)) {
      handler->lpVtbl->Invoke(handler, result, nullptr);
    } else {
      auto* e = make_environment(attempt);
      handler->lpVtbl->Invoke(handler, S_OK, &e->iface);
      // Drops the maker's reference; a host that wants to keep the environment has added its own
      // during Invoke.
      e->iface.lpVtbl->Release(&e->iface);
    }
    handler->lpVtbl->Release(handler);
  });
  return S_OK;
}

// Refuses to be unloaded. The queue window's procedure and the tables of every object given to the
// host lie in this DLL, and the objects remain for the life of the process.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return S_FALSE; }
