// Downloads as the runtime plays them: DownloadStarting, the host's answer,
// then the transfer from the loop, into the Downloads folder beside the DLL.
#pragma once

#include "run.hpp"
#include "webview.hpp"

namespace standin {

// A download the page starts: with `user_initiated`, as a click on a link
// would, the navigation to it starts first (a user action the runtime
// reports); then DownloadStarting, and once the host has answered (its
// handler returned, or the deferral it took completed) the transfer.
// `step` has the fields of a "download" step.
void start_download(Run& run, WebView* w, const json& step);

}  // namespace standin
