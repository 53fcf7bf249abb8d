#include "view/rules.hpp"

#include <utility>

#include "web_app/certificate_page.hpp"
#include "web_app/new_windows.hpp"
#include "serving/pages.hpp"

namespace shell::view {
namespace {

ProcessAnswer answer(ProcessAnswer::Kind kind, std::string address = {}) {
  ProcessAnswer to;
  to.kind = kind;
  to.address = std::move(address);
  return to;
}

}  // namespace

Rules::Rules(AssetOrigin assets, std::optional<Url> web_app, std::string product_name)
    : assets_(std::move(assets)), web_app_(std::move(web_app)), product_name_(std::move(product_name)) {}

void Rules::load_started(LoadId load, std::string_view uri) {
  if (load == kUnnamedLoad || load_ != load) off_web_ = false;
  load_ = load;
  load_uri_ = uri;
  // The web application's load has started: the page let it go. A load of
  // anything else is the page's, and the clock runs on.
  if (returning_ && web_app_ && loads_web_app(uri, *web_app_)) return_clock_ = false;
}

void Rules::load_redirected_off_web(LoadId load) {
  if (load == kUnnamedLoad || load_ == load) off_web_ = true;
}

void Rules::load_committed(std::string_view document, std::string_view main_resource) {
  offline_shown_ = retries_.committed(assets_, main_resource);  // anything else answered: the countdown starts again
  failure_shown_ = std::exchange(failure_loading_, false);
  process_gone_ = false;
  shown_ = document;
  if (returning_ && web_app_ && loads_web_app(document, *web_app_)) {
    returning_ = false;  // back
    return_clock_ = false;
  }
}

std::optional<ShellPage> Rules::load_ended(LoadId load, const std::optional<LoadError>& error) {
  // A named load the engine started without telling is not the one under way.
  if (load != kUnnamedLoad && load_ != load) return std::nullopt;
  const std::string started = std::exchange(load_uri_, std::string());
  load_.reset();
  // A redirect off the web (stopped by the shell, or refused by the engine
  // itself) fails the address the load was for: for the web application's,
  // the offline page, never a wait.
  const bool off_web =
      std::exchange(off_web_, false) ||
      (error && !error->failed_uri.empty() &&
       window_navigation(error->failed_uri, Initiator::script, assets_.scheme).verdict !=
           WindowNavigation::Verdict::load);
  if (off_web) {
    return failure_page_for(LoadFailure::redirected_off_web,
                            error && !error->load_uri.empty() ? error->load_uri : started, 0);
  }
  if (!error) {
    load_committed(started, started);
    return std::nullopt;
  }
  return failure_page_for(error->failure, error->failed_uri.empty() ? started : error->failed_uri,
                          error->certificate_problems);
}

bool Rules::shows_stand_in(std::string_view document, std::string_view main_resource, bool verified) const {
  return web_app_ && is_unverified_stand_in(document, main_resource, verified);
}

std::optional<ShellPage> Rules::replace_stand_in(std::string_view document, std::string_view main_resource,
                                                 bool verified) {
  if (!shows_stand_in(document, main_resource, verified)) return std::nullopt;
  // The engine gave no findings for it: the page gives the general reason.
  return failure_page_for(LoadFailure::tls, document, 0);
}

OriginBarChange Rules::document_committed(std::string_view document, std::string_view main_resource,
                                          bool verified) {
  load_committed(document, main_resource);
  return document_shown(document, main_resource, verified);
}

LoadEnd Rules::load_completed(LoadId load, const std::optional<LoadError>& error, std::string_view document) {
  LoadEnd end;
  end.page = load_ended(load, error);
  end.bar = document_shown(document, document, true);
  return end;
}

OriginBarChange Rules::document_shown(std::string_view document, std::string_view main_resource, bool verified) {
  std::optional<OriginBar> bar;
  if (web_app_) {
    // The shell's certificate page stands at the failed address; its main
    // resource is the page's own. A document is secure only with a
    // certificate the engine verified.
    const bool failed_certificate = !verified || is_certificate_page(assets_, main_resource);
    bar = origin_bar(document, *web_app_, assets_, failed_certificate);
  }
  shown_ = document;
  if (bar == bar_) return {};
  bar_ = bar;
  if (!bar) return {.kind = OriginBarChange::Kind::hide, .bar = {}};
  return {.kind = OriginBarChange::Kind::show, .bar = *bar};
}

ProcessAnswer Rules::process_ended(std::chrono::milliseconds now, std::string_view address) {
  process_gone_ = true;
  if (returning_) {
    // On the way back to the web application: it loads, not the page that
    // was left; the user ended that page, it did not fail.
    return_clock_ = false;
    return answer(ProcessAnswer::Kind::load, web_app_->href());
  }
  ProcessAnswer to = failed_process(now, address);
  to.failed = true;
  return to;
}

ProcessAnswer Rules::failed_process(std::chrono::milliseconds now, std::string_view address) {
  switch (failures_.on_failure(EngineFailure::render_process, now)) {
    case Recovery::reload: {
      // The page again, unless it is another origin's: that one gives way
      // to the web application, never brought back over it.
      std::optional<std::string> to = web_app_ ? recovery_address(shown_, *web_app_, assets_) : std::nullopt;
      if (!to) return answer(ProcessAnswer::Kind::reload);
      return answer(ProcessAnswer::Kind::load, std::move(*to));
    }
    case Recovery::show_failure_page: {
      failure_loading_ = true;
      // It stands in for the address the window was at: a reload goes back
      // there, its Retry button starts the application again.
      std::string stands_for(address);
      if (stands_for.empty() && web_app_) stands_for = web_app_->href();
      ShellPage page{.path = kProcessFailedPage,
                     .address = assets_.serialize() + std::string(kProcessFailedPage),
                     .stands_for = std::move(stands_for)};
      ProcessAnswer to = answer(ProcessAnswer::Kind::failure_page);
      to.page = std::move(page);
      return to;
    }
    default:
      return {};
  }
}

ProcessAnswer Rules::process_hangs() const {
  if (returning_ && return_clock_) return answer(ProcessAnswer::Kind::end_process);
  std::optional<OriginBar> bar = web_app_ ? origin_bar(shown_, *web_app_, assets_) : std::nullopt;
  ProcessAnswer to = answer(ProcessAnswer::Kind::ask);
  to.text = not_responding_text(product_name_, bar);
  return to;
}

ProcessAnswer Rules::back_to_web_app(bool responsive) {
  if (!web_app_) return {};
  returning_ = true;
  return_clock_ = responsive;
  // A page that does not answer cannot let go: its process is ended, and
  // the web application loads in a new one.
  if (!responsive) return answer(ProcessAnswer::Kind::end_process);
  return answer(ProcessAnswer::Kind::load, web_app_->href());
}

ProcessAnswer Rules::return_deadline_passed() {
  if (!return_clock_) return {};
  return_clock_ = false;
  return answer(ProcessAnswer::Kind::end_process);
}

void Rules::leave_question_asked() {
  returning_ = false;  // Leave goes on with the load; after Stay the button can be pressed again
  return_clock_ = false;
}

bool Rules::pressed(const Press& press, std::chrono::milliseconds now) {
  if (!presses_.counts(press)) return false;
  opens_.user_action(now);
  return true;
}

OpenAnswer Rules::may_open(std::chrono::milliseconds now) {
  switch (opens_.ask(now)) {
    case OpenVerdict::open:
      return {.go = true, .notice = {}};
    case OpenVerdict::drop_and_say:
      return {.go = false, .notice = kOpensDroppedText};
    case OpenVerdict::drop:
      break;
  }
  return {};
}

OpenAnswer Rules::may_open(std::chrono::milliseconds now, Initiator initiator) {
  if (initiator == Initiator::user) {
    opens_.user_action(now);
  } else if (!burst_) {
    return {};  // a script on its own, with nothing opened: no burst to speak of
  }
  OpenAnswer answer = may_open(now);
  if (answer.go) burst_ = true;
  return answer;
}

OpenAnswer Rules::window_dropped(bool said) {
  if (!said && !burst_) return {};
  if (opens_.refuse() != OpenVerdict::drop_and_say) return {};
  return {.go = false, .notice = said ? kTooManyWindowsText : kOpensDroppedText};
}

Reload Rules::reload() const {
  if (!offline_shown_) return {};
  return {.kind = Reload::Kind::replace, .address = retry_uri_};
}

std::optional<ShellPage> Rules::failure_page_for(LoadFailure failure, std::string_view failed_uri,
                                                 unsigned problems) {
  if (!web_app_) return std::nullopt;
  switch (failure_page(failure, failed_uri, *web_app_)) {
    case FailurePage::offline:
      retry_uri_ = failed_uri;
      return ShellPage{.path = kOfflinePage,
                       .address = retries_.next_page(assets_, failed_uri, product_name_),
                       .stands_for = std::string(failed_uri)};
    case FailurePage::certificate:
      return ShellPage{
          .path = kCertificatePage,
          .address = certificate_page_address(assets_, failed_uri, problems, *web_app_, product_name_),
          .stands_for = std::string(failed_uri)};
    case FailurePage::engine:
      break;
  }
  return std::nullopt;
}

}  // namespace shell::view
