// Spelling is checked in editable fields in the user's languages from the
// locale, with the dictionaries that are installed (the spelling library's
// hunspell folders); a language without one is left out, en_US stands in
// when none is left. The engine puts its suggestions in the context menu.
// Loading a dictionary takes time and memory the launch does without: it
// happens once the first page has loaded.
#include <string>
#include <vector>

#include "behaviours.hpp"
#include "web_app/page_tools.hpp"

namespace shell::gtk {
namespace {

// The languages of the dictionaries ("de_DE" for de_DE.dic) in one folder.
void add_dictionaries(const std::string& folder, std::vector<std::string>& found) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (dir == nullptr) return;
  while (const gchar* name = g_dir_read_name(dir)) {
    std::string file(name);
    constexpr std::string_view kSuffix = ".dic";
    if (file.size() > kSuffix.size() && file.compare(file.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
      found.push_back(file.substr(0, file.size() - kSuffix.size()));
    }
  }
  g_dir_close(dir);
}

std::vector<std::string> installed_dictionaries() {
  std::vector<std::string> found;
  add_dictionaries(std::string(g_get_user_config_dir()) + "/enchant/hunspell", found);
  for (const gchar* const* data = g_get_system_data_dirs(); *data != nullptr; ++data) {
    add_dictionaries(std::string(*data) + "/hunspell", found);
  }
  return found;
}

void enable_spelling(WebKitWebContext* context) {
  std::vector<std::string> locale;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) locale.emplace_back(*name);
  std::vector<std::string> languages = spelling_languages(locale, installed_dictionaries());
  if (languages.empty()) return;  // no dictionary at all: nothing to check with
  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

// After the first page has loaded, when the window is idle: the launch does
// without the dictionaries' time and memory, and no key is in flight (the
// engine loses a key that it takes while the languages change).
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  static bool scheduled = false;  // one engine context per process
  if (event != WEBKIT_LOAD_FINISHED || scheduled) return;
  scheduled = true;
  g_idle_add_full(G_PRIORITY_LOW,
                  [](gpointer context) -> gboolean {
                    enable_spelling(static_cast<WebKitWebContext*>(context));
                    return G_SOURCE_REMOVE;
                  },
                  g_object_ref(webkit_web_view_get_context(view)), g_object_unref);
}

}  // namespace

void handle_spelling(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace shell::gtk
