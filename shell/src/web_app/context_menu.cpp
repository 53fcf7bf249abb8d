/*
 * Decides item by item; only MenuItem::other ignores the developer tools setting.
 */
#include "web_app/context_menu.hpp"

namespace shell {

bool keeps_menu_item(MenuItem item, bool developer_tools) { return item == MenuItem::other || developer_tools; }

}  // namespace shell
