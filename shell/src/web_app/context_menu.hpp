// The context menu: which items a window offers.
#pragma once

namespace shell {

enum class MenuItem { inspect, back, forward, reload, stop, other };

// Whether a context menu keeps an item: the developer and navigation items
// only where developer tools are on; editing, link and media items always.
bool keeps_menu_item(MenuItem item, bool developer_tools);

}  // namespace shell
