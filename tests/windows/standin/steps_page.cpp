// Steps of the page shown: its script handing over or navigating, the
// offline page's retry, web messages, its title, its process failing, and
// events of a closed web view still on their way.
#include "event_args.hpp"
#include "host_windows.hpp"
#include "log.hpp"
#include "new_windows.hpp"
#include "steps.hpp"

namespace standin {
namespace {

int process_failed_kind(const json& v) {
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

// The web message a step describes (see the "message" step); `text` is
// its text as UTF-8.
MessageArgs* message_of(const json& step, std::string& text) {
  auto* args = make_message_args();
  args->source = wide(step.value("source", ""));
  if (step.contains("request")) {
    const json& r = step["request"];
    json request = {{"id", r.value("id", 1)}, {"cmd", r.value("cmd", "")}, {"args", r.value("args", json::object())}};
    std::string request_text = request.dump();
    if (step.contains("pad_request_to")) {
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
  if (step.contains("pad_to")) text.resize(std::max(text.size(), step["pad_to"].get<std::size_t>()), ' ');
  if (step.contains("json")) {
    args->is_string = false;
    args->as_json = wide(step["json"].get<std::string>());
  } else {
    args->is_string = true;
    args->as_string = wide(text);
    args->as_json = wide(json(text).dump());
    // UTF-16 that no UTF-8 text can carry (a lone surrogate): each marker
    // character of the text becomes the code units given for it.
    const json replacements = step.value("replace_units", json::object());
    for (const auto& [marker, units] : replacements.items()) {
      std::wstring with;
      for (const json& unit : units) with.push_back(static_cast<wchar_t>(unit.get<unsigned>()));
      for (std::wstring* target : {&args->as_string, &args->as_json}) {
        const std::wstring mark = wide(marker);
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
void raise_stale_events(Run& run, const json& step) {
  const std::size_t which = step.value("webview", 0);
  if (which >= run.webviews.size()) return log_event("stale_event", {{"error", "no such web view"}});
  WebView* w = run.webviews[which];
  for (const json& e : step.value("events", json::array())) {
    const std::string event = e.value("event", "");
    int handlers = 0;
    if (event == "web_message") {
      std::string text;
      auto* args = message_of(e, text);
      handlers = w->events.raise_stale<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", &w->iface,
                                                                                     &args->iface);
    } else if (event == "new_window") {
      auto* args = make_new_window_args(run, {{"uri", e.value("uri", "")}});
      handlers = w->events.raise_stale<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", &w->iface,
                                                                                     args->first());
    } else if (event == "process_failed") {
      auto* args = make_process_failed_args(process_failed_kind(e.value("kind", json(1))));
      handlers = w->events.raise_stale<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", &w->iface, &args->iface);
    } else if (event == "navigation_completed") {
      auto* args = make_completed_args(false, e.value("web_error_status", 6), w->next_navigation++);
      handlers = w->events.raise_stale<ICoreWebView2NavigationCompletedEventHandler>("NavigationCompleted", &w->iface,
                                                                                      &args->iface);
    }
    log_event("stale_event", {{"event", event}, {"webview", which}, {"closed", w->closed}, {"handlers", handlers}});
  }
}

}  // namespace

void step_hand_over(const Step& step) {
  WebView* w = step.view;
  auto [target, replace] = hand_over_target(w->document);
  log_event("hand_over", {{"uri", utf8(target.c_str())}, {"replace", replace}});
  if (target.empty()) return step.next();
  navigate(w, target, replace, step.fields.value("web_error_status", -1), false, step.then_next(),
           wide(step.fields.value("redirect_to", "")));
}

void step_navigate(const Step& step) {
  const json& f = step.fields;
  navigate(step.view, wide(f.value("uri", "")), f.value("replace", false), f.value("web_error_status", -1),
           f.value("user_initiated", true), step.then_next(), wide(f.value("redirect_to", "")));
}

// What the offline page's script does when its countdown ends (or Retry is
// pressed): replaces itself with the address in its query. Waits for the
// page to be shown first.
void step_offline_retry(const Step& step) {
  WebView* w = step.view;
  const auto known = step.run.retry_deadlines.find(step.index);
  const long deadline = known != step.run.retry_deadlines.end() ? known->second : step.deadline();
  const std::string source = utf8(w->source.c_str());
  const std::string page = "/__shell/offline.html?";
  if (source.find(page) == std::string::npos) {
    if (static_cast<long>(GetTickCount()) - deadline >= 0) {
      log_event("offline_retry", {{"error", "the offline page is not shown"}, {"source", source}});
      return step.next();
    }
    step.run.retry_deadlines[step.index] = deadline;
    return step.again(25);
  }
  const std::string address = query_value(source, "address");
  log_event("offline_retry", {{"source", source}, {"address", address}, {"retry", query_value(source, "retry")}});
  navigate(w, wide(address), true, step.fields.value("web_error_status", -1), false, step.then_next());
}

void step_message(const Step& step) {
  WebView* w = step.view;
  std::string text;
  auto* args = message_of(step.fields, text);
  log_event("web_message", {{"source", step.fields.value("source", "")}, {"length", text.size()}});
  w->events.raise<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", &w->iface, &args->iface);
  step.next();
}

// A round trip through the client: a message naming a document (without a
// request, so any page's gets the malformed-message answer), and the wait for
// that answer. This step runs from the UI thread's queue behind whatever the
// client posted in answer to the steps before, and the client answers from
// that same thread, so once the answer is in, all of that has run and is in
// the log. It is how a scenario shows that something did NOT follow.
void step_round_trip(const Step& step) {
  WebView* w = step.view;
  const std::string answer = "ICoreWebView2::PostWebMessageAsString";
  const int want = calls_seen(answer) + 1;
  auto* args = make_message_args();
  args->source = w->source;
  args->is_string = true;
  args->as_string = LR"({"doc":"ee"})";
  args->as_json = wide(json(utf8(args->as_string.c_str())).dump());
  log_event("round_trip", {{"source", utf8(w->source.c_str())}});
  w->events.raise<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", &w->iface, &args->iface);
  wait_until(step, "the answer to the round trip's message", [answer, want] { return calls_seen(answer) >= want; },
             step.deadline());
}

// The page's document title changes (a <title>, document.title).
void step_title(const Step& step) {
  WebView* w = step.view;
  w->title = wide(step.fields.value("title", ""));
  w->events.raise<ICoreWebView2DocumentTitleChangedEventHandler>("DocumentTitleChanged", &w->iface,
                                                                  static_cast<IUnknown*>(nullptr));
  log_event("title_changed", {{"title", step.fields.value("title", "")}, {"window", window_json(w->parent)}});
  step.next();
}

void step_process_failed(const Step& step) {
  WebView* w = step.view;
  const int kind = process_failed_kind(step.fields.value("kind", json(1)));
  auto* args = make_process_failed_args(kind);
  log_event("process_failed", {{"kind", kind}});
  if (kind == 0) {
    // The browser process is the environment's: every web view of it that
    // is still open reports its end, each with an event of its own.
    for (WebView* other : step.run.webviews) {
      if (other->environment != w->environment || other->closed || other->dead) continue;
      other->dead = true;
      other->events.raise<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", &other->iface, &args->iface);
    }
  } else {
    w->events.raise<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", &w->iface, &args->iface);
  }
  step.next();
}

void step_stale_events(const Step& step) {
  raise_stale_events(step.run, step.fields);
  step.next();
}

}  // namespace standin
