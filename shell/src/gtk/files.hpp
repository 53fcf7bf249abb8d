// Files and the window on Linux. What the page does with files is the
// engine's own: a file dropped on a file input, or on an element whose drop
// handler reads the drag's files, reaches the page, and <input type=file>
// opens GTK's file chooser (WebKitGTK's default answer to run-file-chooser),
// whose choice reaches the page and whose cancel gives it nothing. The shell
// adds what keeps a drop from replacing the web application
// (web_app/files.hpp): the shell's own pages take no drop, and no load of a
// local file replaces the page; and what keeps a drop of local files from
// naming them to the page (scripts/drop_guard.js): no listener of the page gets
// such a drop, the engine's file input still takes its files.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

// Connects the drop refusal and the drop guard to `view`, whose committed
// address `committed_uri` follows (it outlives the view); the shell's own
// pages are those of the view's facts; the drop guard runs in the script
// world `world`, the shell's own.
void guard_against_file_drops(WebKitWebView* view, const std::string& committed_uri, const char* world);

// The guard's part of a navigation's decision (navigations.cpp): no load of
// a local file replaces the page. Whether it took the decision (ignored it).
bool refuse_local_file_load(WebKitPolicyDecision* decision, WebKitNavigationAction* action);

}  // namespace shell::gtk
