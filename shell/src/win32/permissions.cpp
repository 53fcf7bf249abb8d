#include "win32/permissions.hpp"

#include <optional>
#include <string>
#include <utility>

#include "start/app_identity.hpp"
#include "win32/dialog.hpp"
#include "win32/window.hpp"
#include "text/utf16.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {
namespace {

using Args = ICoreWebView2PermissionRequestedEventArgs;

// The user's answers in this run; every web view's, the ones made after a
// restart of the engine included.
PermissionAnswers& answers() {
  static auto* kept = new PermissionAnswers;
  return *kept;
}

// The runtime keeps an ALLOW or DENY in the profile unless told not to:
// the client keeps no state of its own, in the engine's profile neither. A
// runtime without the setting keeps nothing.
void keep_out_of_profile(Args* args) {
  ComPtr<ICoreWebView2PermissionRequestedEventArgs3> args3;
  if (SUCCEEDED(args->QueryInterface(__uuidof(ICoreWebView2PermissionRequestedEventArgs3),
                                     reinterpret_cast<void**>(args3.put()))) &&
      args3) {
    args3->put_SavesInProfile(FALSE);
  }
}

void settle(Args* args, bool allow) {
  args->put_State(allow ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

}  // namespace

unsigned permission_of(COREWEBVIEW2_PERMISSION_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return kMicrophone;
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA: return kCamera;
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION: return kLocation;
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return kNotifications;
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return kClipboardRead;
    default: return kOtherPermission;  // sensors, downloads, fonts, and kinds added later
  }
}

PermissionRule permission_rule_for(COREWEBVIEW2_PERMISSION_KIND kind, std::string_view top_document,
                                   const Url* web_app) {
  if (web_app == nullptr) return PermissionRule::deny;
  return permission_rule(permission_of(kind), top_level_origin(top_document), *web_app);
}

Result<void> WebView::answer_permissions() {
  HRESULT hr = listen(&ICoreWebView2::add_PermissionRequested, &ICoreWebView2::remove_PermissionRequested,
                      [this](Args* args) { on_permission_requested(args); });
  return setup_step(hr, "permission requests could not be answered");
}

// Judged by the top-level document, the web view's Source: for a frame's
// request the runtime reports the frame's address, which is not what is
// judged. A question is never asked inside the runtime's callback: the
// request waits on a deferral and the question comes from the loop.
void WebView::on_permission_requested(Args* args) {
  keep_out_of_profile(args);
  CoString top;
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  if (!webview_ || FAILED(webview_->get_Source(top.put())) || FAILED(args->get_PermissionKind(&kind))) {
    return settle(args, false);
  }
  const std::string origin = top_level_origin(narrow(top.view()));
  if (permission_rule_for(kind, narrow(top.view()), web_app_ ? &*web_app_ : nullptr) == PermissionRule::deny) {
    return settle(args, false);
  }
  const unsigned asks = permission_of(kind);
  if (std::optional<bool> known = answers().known(origin, asks)) return settle(args, *known);
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return settle(args, false);
  questions_.push_back({ComPtr<Args>::retain(args), std::move(deferral), origin, asks});
  if (questions_.size() == 1 && !asking_) PostMessageW(parent_, kPermissionQuestion, 0, 0);
}

// One question at a time, each answer for every request waiting on the same
// one. The question runs a loop of its own, in which this web view may
// close: what it needs is taken out first, and it is looked at again only
// while its lifeline holds.
void WebView::ask_next_question() {
  if (asking_ || questions_.empty()) return;
  PendingQuestion next = std::move(questions_.front());
  questions_.pop_front();
  const Lifeline lifeline = lifeline_;
  std::optional<bool> allow = answers().known(next.origin, next.asks);
  if (!allow) {
    asking_ = true;
    allow = ask_permission_question(parent_, {.title = widen(kPermissionQuestionTitle),
                                              .question = widen(permission_question(next.asks, next.origin)),
                                              .detail = widen(permission_question_detail(app_name(app_->config()))),
                                              .allow = widen(kPermissionAllowLabel),
                                              .deny = widen(kPermissionDenyLabel)});
    // No answer (the question closed without one, or it could not be shown):
    // this request is denied, and the next asks again.
    if (allow) answers().remember(next.origin, next.asks, *allow);
    if (lifeline.open()) asking_ = false;
  }
  settle(next.args.get(), allow.value_or(false));
  next.deferral->Complete();
  if (lifeline.open() && !questions_.empty()) PostMessageW(parent_, kPermissionQuestion, 0, 0);
}

// What still waits when the web view closes is denied: the runtime is told,
// and no question comes for a web view that has gone.
void WebView::drop_questions() {
  for (PendingQuestion& q : questions_) {
    settle(q.args.get(), false);
    q.deferral->Complete();
  }
  questions_.clear();
}

}  // namespace shell::win32
