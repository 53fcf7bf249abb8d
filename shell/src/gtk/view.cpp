/*
 * Ties each View to its web view as GObject data under a single quark. make_view() must come
 * before view_of(), which dereferences what it finds without a check.
 */
#include "view.hpp"

#include "behaviours.hpp"

namespace shell::gtk {
namespace {

GQuark view_quark() {
  static const GQuark quark = g_quark_from_static_string("shell-view");
  return quark;
}

}  // namespace

View::View(const Facts& facts, WebKitWebView* web_view)
    : facts(facts), web_view(web_view), rules(facts.assets, facts.web_app, facts.product_name) {}

View& make_view(const Facts& facts, WebKitWebView* view) {
  auto* made = new View(facts, view);
  // Setting this data a second time would delete the earlier View.
  g_object_set_qdata_full(G_OBJECT(view), view_quark(), made, [](gpointer p) { delete static_cast<View*>(p); });
  return *made;
}

View& view_of(WebKitWebView* view) {
  return *static_cast<View*>(g_object_get_qdata(G_OBJECT(view), view_quark()));
}

}  // namespace shell::gtk
