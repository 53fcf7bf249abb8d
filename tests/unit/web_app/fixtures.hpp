// What the tests of the rules around the web application share: its address,
// as the project's settings give it.
#pragma once

#include "shell/url.hpp"

namespace shell {

inline Url web_app() { return *parse_url("http://localhost:3001/"); }

}  // namespace shell
