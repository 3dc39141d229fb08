// Writing side of a request's message text, shared by every request's pack().
#pragma once

#include <string>
#include <vector>

namespace msocket {

// The code in decimal, then, when there are fields, 0x04 and the fields separated by 0x01.
std::string packRequestText(int code, const std::vector<std::string>& fields);

// A number as standard stream output writes it (minus sign, no padding).
std::string number(long value);

}  // namespace msocket
