// Percent-encoding of a text for a query parameter or a form field: letters, digits and "-_.~"
// stay, every other byte becomes %XX (upper-case hex).
#pragma once

#include <string>

namespace engine {

std::string urlEncode(const std::string& text);

}  // namespace engine
