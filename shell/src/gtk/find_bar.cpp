// Find in page: Ctrl+F (keys.cpp) opens a bar above the page whose field counts the
// matches as it is typed ("12 matches"), case-insensitive. Enter and F3 go
// to the next match, Shift+Enter and Shift+F3 to the previous one, wrapping,
// and the bar shows which of how many ("3 of 12"); Esc closes the bar and
// gives the focus back to the page.
//
// Typing only counts. The engine's search selects the match it goes to, in
// the page's own selection (WebKitGTK has no search that highlights without
// selecting), and a page that watches its selection would read the text
// letter by letter; the count (webkit_find_controller_count_matches) neither
// selects nor highlights. The page's selection moves only when the user
// steps to a match, to the text the bar held then.
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <string>

#include "behaviours.hpp"
#include "web_app/page_tools.hpp"
#include "view.hpp"

namespace shell::gtk {

struct FindBar {
  WebKitWebView* view = nullptr;
  WebKitFindController* finder = nullptr;
  GtkWidget* box = nullptr;  // holds the bar, once made, above the page
  GtkWidget* bar = nullptr;
  GtkWidget* entry = nullptr;
  GtkWidget* count = nullptr;
  FindMatches matches;
  FindStep step = FindStep::first;  // the step the engine's next answer is for
  bool searched = false;            // the engine searches the field's text: steps go on from its match
};

namespace {

constexpr guint kMostMatches = 100000;
constexpr auto kFindOptions =
    static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);


void show_count(FindBar& find) {
  const gchar* text = gtk_entry_get_text(GTK_ENTRY(find.entry));
  std::string shown = *text == '\0' ? std::string() : find_count_text(find.matches.current(), find.matches.total());
  gtk_label_set_text(GTK_LABEL(find.count), shown.c_str());
}

// The field changed: the last search ends (its highlights go) and the new
// text is counted.
void count(FindBar& find) {
  const gchar* text = gtk_entry_get_text(GTK_ENTRY(find.entry));
  if (find.searched) webkit_find_controller_search_finish(find.finder);
  find.searched = false;
  if (*text == '\0') {
    find.matches.not_found();
    show_count(find);
    return;
  }
  webkit_find_controller_count_matches(find.finder, text, kFindOptions, kMostMatches);
}

void step(FindBar& find, FindStep direction) {
  const gchar* text = gtk_entry_get_text(GTK_ENTRY(find.entry));
  if (*text == '\0') return;
  find.step = direction;
  if (!find.searched) {
    // The first step on this text: the search starts from the top (from
    // the bottom, backwards) and highlights every match.
    find.searched = true;
    const guint32 backwards = direction == FindStep::previous ? WEBKIT_FIND_OPTIONS_BACKWARDS : 0;
    if (direction == FindStep::next) find.step = FindStep::first;
    webkit_find_controller_search(find.finder, text, kFindOptions | backwards, kMostMatches);
  } else if (direction == FindStep::previous) {
    webkit_find_controller_search_previous(find.finder);
  } else {
    webkit_find_controller_search_next(find.finder);
  }
}

GtkWidget* build(FindBar& find);

void open_bar(FindBar& find) {
  if (find.bar == nullptr) {
    gtk_box_pack_start(GTK_BOX(find.box), build(find), FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(find.box), find.bar, 0);
    // Keys typed at once go to the field: it must be ready for them before
    // the bar has shown itself.
    gtk_widget_realize(find.entry);
  }
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(find.bar), TRUE);
  count(find);  // the page may have changed since the bar was last open
  gtk_widget_grab_focus(find.entry);
  gtk_editable_select_region(GTK_EDITABLE(find.entry), 0, -1);
}

bool is_open(const FindBar& find) {
  return find.bar != nullptr && gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(find.bar));
}

// F3 and Shift+F3 in the field.
bool step_key(FindBar& find, const GdkEventKey* event) {
  if (event->keyval != GDK_KEY_F3 || !is_open(find)) return false;
  step(find, (event->state & GDK_SHIFT_MASK) != 0 ? FindStep::previous : FindStep::next);
  return true;
}

gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      step(find, shift ? FindStep::previous : FindStep::next);
      return TRUE;
    case GDK_KEY_Escape:
      // The page first, so that no key goes to the field while it hides.
      gtk_widget_grab_focus(GTK_WIDGET(find.view));
      gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(find.bar), FALSE);
      return TRUE;
    default:
      return step_key(find, event) ? TRUE : FALSE;
  }
}

// The bar closed (Esc or its close button): the highlights go, the page
// gets the focus back.
void on_mode(GObject*, GParamSpec*, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(find.bar))) return;
  webkit_find_controller_search_finish(find.finder);
  find.searched = false;
  if (!gtk_widget_in_destruction(GTK_WIDGET(find.view))) gtk_widget_grab_focus(GTK_WIDGET(find.view));
}

void on_found(WebKitFindController*, guint match_count, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  // Only the first search, which highlights, counts every match; a step
  // from one match to the next reports the one it found.
  const unsigned total = find.step == FindStep::first ? match_count : std::max(match_count, find.matches.total());
  find.matches.found(find.step, total);
  show_count(find);
}

void on_counted(WebKitFindController*, guint match_count, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  find.matches.counted(match_count);
  show_count(find);
}

void on_not_found(WebKitFindController*, gpointer data) {
  auto& find = *static_cast<FindBar*>(data);
  find.matches.not_found();
  show_count(find);
}

GtkWidget* build(FindBar& find) {
  find.entry = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(find.entry), 30);
  find.count = gtk_label_new("");
  gtk_label_set_width_chars(GTK_LABEL(find.count), 12);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_pack_start(GTK_BOX(row), find.entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), find.count, FALSE, FALSE, 0);
  find.bar = gtk_search_bar_new();
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(find.bar), TRUE);
  gtk_container_add(GTK_CONTAINER(find.bar), row);
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(find.bar), GTK_ENTRY(find.entry));
  gtk_widget_show_all(find.bar);
  g_signal_connect(find.entry, "key-press-event", G_CALLBACK(on_entry_key), &find);
  g_signal_connect_swapped(find.entry, "search-changed", G_CALLBACK(+[](FindBar* f) { count(*f); }), &find);
  g_signal_connect(find.bar, "notify::search-mode-enabled", G_CALLBACK(on_mode), &find);
  g_signal_connect(find.finder, "found-text", G_CALLBACK(on_found), &find);
  g_signal_connect(find.finder, "failed-to-find-text", G_CALLBACK(on_not_found), &find);
  g_signal_connect(find.finder, "counted-matches", G_CALLBACK(on_counted), &find);
  return find.bar;
}

}  // namespace

bool find_in_page(WebKitWebView* view, ShellAction action) {
  FindBar& find = *view_of(view).find_bar;
  if (action == ShellAction::find) {
    open_bar(find);
    return true;
  }
  if (!is_open(find)) return false;
  step(find, action == ShellAction::find_previous ? FindStep::previous : FindStep::next);
  return true;
}

GtkWidget* add_find_bar(WebKitWebView* view, GtkWidget* page) {
  FindBar* find = &view_of(view).find_bar.make();
  find->view = view;
  find->finder = webkit_web_view_get_find_controller(view);
  // The bar itself is made on the first Ctrl+F: its widgets and icons are
  // nothing the launch needs.
  find->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(find->box), page, TRUE, TRUE, 0);
  gtk_widget_show(find->box);
  return find->box;
}

}  // namespace shell::gtk
