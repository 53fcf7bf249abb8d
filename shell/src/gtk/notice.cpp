// The notices of a window, in one column over the bottom of the page:
// things the user should know (a finished download) or may act on (a
// running download's Cancel, a question about downloads). What the column
// holds is the core's Notices model's; this file only draws it, reusing a
// notice's widgets while it stays, and wakes up when the next one expires.
#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "behaviours.hpp"
#include "start/clock.hpp"
#include "view.hpp"

namespace shell::gtk {

struct Drawn {
  GtkWidget* box = nullptr;    // the notice, in the column
  GtkWidget* label = nullptr;
  bool fresh = false;          // its buttons changed: drawn anew
};

// A window's notices: the model, each notice's buttons and its widgets.
struct Board {
  Notices model;
  GtkWidget* column = nullptr;  // owned by the overlay
  std::map<Notices::Id, std::vector<NoticeButton>> buttons;
  std::map<Notices::Id, Drawn> drawn;
  guint timer = 0;

  ~Board() {
    if (timer != 0) g_source_remove(timer);
  }
};

namespace {

constexpr const char* kNoticeStyle =
    ".shell-notice{background:#123152;color:#ffffff;border-radius:6px;padding:6px 6px 6px 14px}"
    ".shell-notice button{color:#ffffff}";

void install_style() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kNoticeStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

void draw(Board& board);

Board* board_of(WebKitWebView* view) {
  View& state = view_of(view);
  if (Board* board = state.notices.get()) return board;
  GtkWidget* overlay = state.overlay;
  if (overlay == nullptr) return nullptr;
  install_style();
  Board* board = &state.notices.make();
  board->column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_halign(board->column, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(board->column, GTK_ALIGN_END);
  gtk_widget_set_margin_bottom(board->column, 16);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), board->column);
  gtk_widget_show(board->column);
  return board;
}

// A button of a notice was pressed: its action runs with the board as it is
// then (the action may close the notice, or others).
void press(Board& board, Notices::Id id, std::size_t index) {
  auto it = board.buttons.find(id);
  if (it == board.buttons.end() || index >= it->second.size()) return;
  std::function<void()> pressed = it->second[index].pressed;
  if (pressed) pressed();
}

// A button of a notice: which notice, and which of its buttons.
struct ButtonOf {
  Board* board;
  Notices::Id id;
  std::size_t index;
};

void on_clicked(GtkWidget* button, ButtonOf of, void (*pressed)(GtkButton*, gpointer)) {
  g_signal_connect_data(button, "clicked", G_CALLBACK(pressed), new ButtonOf(of),
                        [](gpointer p, GClosure*) { delete static_cast<ButtonOf*>(p); }, GConnectFlags(0));
}

GtkWidget* flat_button(GtkWidget* button) {
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  return button;
}

Drawn build(Board& board, const Notices::Shown& shown) {
  Drawn d;
  d.box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_style_context_add_class(gtk_widget_get_style_context(d.box), "shell-notice");
  gtk_widget_set_halign(d.box, GTK_ALIGN_CENTER);
  d.label = gtk_label_new(shown.text.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(d.label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(d.label), 80);
  gtk_box_pack_start(GTK_BOX(d.box), d.label, TRUE, TRUE, 0);
  const std::vector<NoticeButton>& buttons = board.buttons[shown.id];
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    GtkWidget* button = flat_button(gtk_button_new_with_label(buttons[i].label.c_str()));
    on_clicked(button, {&board, shown.id, i}, +[](GtkButton*, gpointer data) {
      const ButtonOf of = *static_cast<ButtonOf*>(data);
      press(*of.board, of.id, of.index);
    });
    gtk_box_pack_start(GTK_BOX(d.box), button, FALSE, FALSE, 0);
  }
  if (notice_expires(shown.kind)) {
    GtkWidget* close = flat_button(gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_widget_set_tooltip_text(close, "Close");
    on_clicked(close, {&board, shown.id, 0}, +[](GtkButton*, gpointer data) {
      const ButtonOf of = *static_cast<ButtonOf*>(data);
      of.board->model.close(of.id);
      draw(*of.board);
    });
    gtk_box_pack_start(GTK_BOX(d.box), close, FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(board.column), d.box, FALSE, FALSE, 0);
  gtk_widget_show_all(d.box);
  return d;
}

// Wakes up when the next notice expires.
void schedule(Board& board) {
  if (board.timer != 0) g_source_remove(board.timer);
  board.timer = 0;
  std::optional<std::chrono::milliseconds> next = board.model.next_expiry();
  if (!next) return;
  const auto delay = std::max(*next - monotonic_now(), std::chrono::milliseconds(0));
  board.timer = g_timeout_add(static_cast<guint>(delay.count()) + 1, +[](gpointer data) -> gboolean {
    auto& board = *static_cast<Board*>(data);
    board.timer = 0;
    board.model.expire(monotonic_now());
    draw(board);
    return G_SOURCE_REMOVE;
  }, &board);
}

// Makes the column show what the model says, top to bottom.
void draw(Board& board) {
  const std::vector<Notices::Shown> shown = board.model.shown();
  std::map<Notices::Id, Drawn> kept;
  for (auto& [id, d] : board.drawn) {
    const bool stays = std::any_of(shown.begin(), shown.end(), [&](const Notices::Shown& s) { return s.id == id; });
    if (stays && !d.fresh) {
      kept.emplace(id, d);
    } else {
      gtk_widget_destroy(d.box);
    }
  }
  board.drawn = std::move(kept);
  int position = 0;
  for (const Notices::Shown& s : shown) {
    auto it = board.drawn.find(s.id);
    if (it == board.drawn.end()) it = board.drawn.emplace(s.id, build(board, s)).first;
    if (g_strcmp0(gtk_label_get_text(GTK_LABEL(it->second.label)), s.text.c_str()) != 0) {
      gtk_label_set_text(GTK_LABEL(it->second.label), s.text.c_str());
    }
    gtk_box_reorder_child(GTK_BOX(board.column), it->second.box, position++);
  }
  for (auto it = board.buttons.begin(); it != board.buttons.end();) {
    it = board.model.open(it->first) ? std::next(it) : board.buttons.erase(it);
  }
  schedule(board);
}

}  // namespace

Notices::Id show_notice(WebKitWebView* view, NoticeKind kind, std::string text, std::vector<NoticeButton> buttons,
                        Notices::Id replaces) {
  Board* board = board_of(view);
  if (board == nullptr) return 0;
  const Notices::Id id = board->model.show(kind, std::move(text), monotonic_now(), replaces);
  board->buttons[id] = std::move(buttons);
  if (auto it = board->drawn.find(id); it != board->drawn.end()) it->second.fresh = true;
  draw(*board);
  return id;
}

void update_notice(WebKitWebView* view, Notices::Id id, std::string text) {
  Board* board = board_of(view);
  if (board == nullptr || !board->model.open(id)) return;
  board->model.update(id, std::move(text), monotonic_now());
  draw(*board);
}

void close_notice(WebKitWebView* view, Notices::Id id) {
  Board* board = board_of(view);
  if (board == nullptr || !board->model.open(id)) return;
  board->model.close(id);
  draw(*board);
}

}  // namespace shell::gtk
