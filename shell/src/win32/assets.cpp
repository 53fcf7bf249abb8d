/*
 * Answers the web view's requests to the asset origin from memory. serve_assets registers a URL
 * filter and a listener once during setup; from then on serve runs for each matching request,
 * turns its address into a path, has answer produce the reply, and hands body, status and headers
 * back as a WebView2 response. Returning without setting a response leaves the request to the
 * engine.
 */
#include "win32/assets.hpp"

#include <shlwapi.h>

#include <optional>
#include <string>

#include "serving/pages.hpp"
#include "text/utf16.hpp"
#include "win32/webview.hpp"

namespace shell::win32 {
namespace {

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    default: return "";
  }
}

// What a request path of the asset origin answers: the core's rule (the
// shell's own pages under /__shell/, the assets elsewhere), or 404.
AssetResponse answer(const AppContext& context, const std::string& path, const AssetOrigin& origin) {
  std::optional<AssetResponse> response =
      serve_origin_request(*context.assets, path, origin.serialize(), context.config.app.security);
  if (response) return std::move(*response);
  AssetResponse missing;
  missing.status = 404;
  return missing;
}

}  // namespace

// Lines are joined by CRLF with none after the last, so a reply without headers gives an empty
// string. A content type and one more header give "Content-Type: text/html\r\nName: value".
std::wstring response_headers(const AssetResponse& response) {
  std::wstring block;
  auto line = [&block](std::string_view name, std::string_view value) {
    if (!block.empty()) block += L"\r\n";
    block += widen(name);
    block += L": ";
    block += widen(value);
  };
  if (!response.content_type.empty()) line("Content-Type", response.content_type);
  for (const auto& [name, value] : response.headers) line(name, value);
  return block;
}

// The filter comes first because WebView2 raises WebResourceRequested only for addresses a filter
// matches. The listener is added only if that worked, so hr holds the first failure.
Result<void> WebView::serve_assets() {
  const std::wstring filter = widen(asset_origin().serialize()) + L"/*";
  HRESULT hr = webview_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (SUCCEEDED(hr)) {
    hr = listen(&ICoreWebView2::add_WebResourceRequested, &ICoreWebView2::remove_WebResourceRequested,
                [this](ICoreWebView2WebResourceRequestedEventArgs* args) { serve(args); });
  }
  return setup_step(hr, "the app's assets could not be served at " + narrow(filter));
}

void WebView::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  CoString uri;
  if (FAILED(request->get_Uri(uri.put()))) return;
  std::optional<std::string> path = asset_request_path(asset_origin(), narrow(uri.view()));
  if (!path) return;  // not ours: the request goes its normal way

  const AssetResponse reply = answer(app_->context(), *path, asset_origin());
  // SHCreateMemStream copies the bytes, so the stream may outlive reply. An empty body passes null
  // with size 0, which gives an empty stream. The call returns an owned reference, hence adopt.
  ComPtr<IStream> stream = ComPtr<IStream>::adopt(
      SHCreateMemStream(reply.body.empty() ? nullptr : reply.body.data(), static_cast<UINT>(reply.body.size())));
  const std::wstring headers = response_headers(reply);
  const std::wstring reason = widen(reason_phrase(reply.status));
  ComPtr<ICoreWebView2WebResourceResponse> out;
  if (SUCCEEDED(environment_->CreateWebResourceResponse(stream.get(), reply.status, reason.c_str(), headers.c_str(),
                                                        out.put()))) {
    args->put_Response(out.get());
  }
}

}  // namespace shell::win32
