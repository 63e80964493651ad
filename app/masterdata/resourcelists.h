// What the two resource lists share: columns, key and window layout.
#pragma once

#include "core/lists/browsewindow.h"

namespace vel::masterdata {

// The list window of both resource lists; `multi` marks several rows.
WindowDesc resourceListWindow(const char* name, const char* title, const char* status, bool multi);
std::vector<std::string> resourceColumns();
// The browse description both share, completed by each list.
lists::BrowseLayout resourceLayout();

enum ResourceListControl : int {
    RL_LIST = 1,
    RL_SELECT = 2,
    RL_INSERT = 3,
    RL_CHANGE = 4,
    RL_DELETE = 5,
    RL_CLOSE = 6,
    RL_HELP = 7,
};

} // namespace vel::masterdata
