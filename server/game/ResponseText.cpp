/*
 * Builds reply texts from a code, a status and a body; failedResponse passes its text through
 * cleanText first, while okResponse and the join functions insert their arguments unchanged, so
 * outside text must be cleaned before it reaches them.
 */
#include "server/game/ResponseText.h"

#include "msocket/MessageText.h"

namespace server {

std::string okResponse(int code, const std::string& body) {
    return std::to_string(code) + msocket::SEP_FIELD + "1" + msocket::SEP_BODY + body;
}

std::string okResponse(int code) {
    // The client counts a reply as successful only when a body follows the head.
    return std::to_string(code) + msocket::SEP_FIELD + "1" + msocket::SEP_BODY + "1";
}

std::string failedResponse(int code, const std::string& reason) {
    return std::to_string(code) + msocket::SEP_FIELD + "0" + msocket::SEP_BODY + cleanText(reason, 200);
}

std::string failedResponse(int code, const std::vector<std::string>& fields) {
    std::vector<std::string> cleaned;
    // Cleaning comes before joining, because cleanText would also drop the 0x01 separators from a
    // joined text.
    for (const std::string& field : fields) cleaned.push_back(cleanText(field, 200));
    return std::to_string(code) + msocket::SEP_FIELD + "0" + msocket::SEP_BODY + joinFields(cleaned);
}

std::string joinFields(const std::vector<std::string>& values) { return msocket::join(values, msocket::SEP_FIELD); }
std::string joinSections(const std::vector<std::string>& values) { return msocket::join(values, msocket::SEP_SECTION); }
std::string joinRecords(const std::vector<std::string>& values) { return msocket::join(values, msocket::SEP_RECORD); }

std::string cleanText(const std::string& text, size_t maxBytes) {
    std::string out;
    out.reserve(text.size() < maxBytes ? text.size() : maxBytes);
    // Read as unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values and
    // dropped.
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
    if (out.size() > maxBytes) {
        // out[cut] is the first byte to go; while it is a continuation byte, the cut moves back:
        // "abc" plus a two-byte letter, limited to 4, becomes "abc".
        size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

}  // namespace server
