#include "view/rules.hpp"

#include <utility>

#include "web_app/certificate_page.hpp"
#include "web_app/new_windows.hpp"
#include "serving/pages.hpp"

namespace shell::view {

Rules::Rules(AssetOrigin assets, std::optional<Url> web_app, std::string product_name)
    : assets_(std::move(assets)), web_app_(std::move(web_app)), product_name_(std::move(product_name)) {}

void Rules::load_started(LoadId load, std::string_view uri) {
  if (load == kUnnamedLoad || load_ != load) off_web_ = false;
  load_ = load;
  load_uri_ = uri;
}

void Rules::load_redirected_off_web(LoadId load) {
  if (load == kUnnamedLoad || load_ == load) off_web_ = true;
}

void Rules::load_committed(std::string_view document) {
  offline_shown_ = retries_.committed(assets_, document);  // anything else answered: the countdown starts again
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
    load_committed(started);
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
  load_committed(main_resource);
  return document_shown(document, main_resource, verified);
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
  if (bar == bar_) return {};
  bar_ = bar;
  if (!bar) return {.kind = OriginBarChange::Kind::hide, .bar = {}};
  return {.kind = OriginBarChange::Kind::show, .bar = *bar};
}

Reload Rules::reload() const {
  if (!offline_shown_) return {};
  return {.kind = Reload::Kind::replace, .address = retry_uri_};
}

std::optional<ShellPage> Rules::failure_page_for(LoadFailure failure, std::string_view failed_uri,
                                                 unsigned problems) {
  if (!web_app_) return std::nullopt;
  switch (failure_page(failure, true, failed_uri, *web_app_)) {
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
