/*
 * Builds the text that the requests' pack() methods return.
 */
#include "msocket/requests/RequestText.h"

#include "msocket/MessageText.h"

namespace msocket {

std::string packRequestText(int code, const std::vector<std::string>& fields) {
    std::string text = std::to_string(code);
    // Without this check, a request with no fields would end in a stray 0x04.
    if (!fields.empty()) {
        text.push_back(SEP_BODY);
        text += join(fields, SEP_FIELD);
    }
    return text;
}

std::string number(long value) {
    return std::to_string(value);
}

}  // namespace msocket
