#include "msocket/requests/FreeChargeRequest.h"

#include "msocket/requests/RequestText.h"

namespace msocket {

FreeChargeRequest* FreeChargeRequest::create(int kind, long value) {
    auto* request = new FreeChargeRequest();
    request->msgId = CODE;
    request->kind = kind;
    request->value = value;
    return request;
}

FreeChargeRequest* FreeChargeRequest::createInvitableType(const std::vector<std::string>& friendNames) {
    auto* request = new FreeChargeRequest();
    request->msgId = CODE;
    request->kind = KIND_INVITE;
    request->friendNames = friendNames;
    return request;
}

std::string FreeChargeRequest::pack() {
    if (kind != KIND_INVITE) {
        return packRequestText(msgId, {number(kind), number(value)});
    }
    std::string joined;
    for (size_t i = 0; i < friendNames.size(); ++i) {
        if (i > 0) {
            joined.push_back(',');
        }
        joined += friendNames[i];
    }
    return packRequestText(msgId, {number(kind), encodeBase64(joined)});
}

std::string encodeBase64(const std::string& bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned triple = static_cast<unsigned char>(bytes[i]) << 16 |
                                static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
        encoded.push_back(alphabet[triple >> 18 & 63]);
        encoded.push_back(alphabet[triple >> 12 & 63]);
        encoded.push_back(alphabet[triple >> 6 & 63]);
        encoded.push_back(alphabet[triple & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned triple = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            triple |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        encoded.push_back(alphabet[triple >> 18 & 63]);
        encoded.push_back(alphabet[triple >> 12 & 63]);
        encoded.push_back(rest == 2 ? alphabet[triple >> 6 & 63] : '=');
        encoded.push_back('=');
    }
    return encoded;
}

}  // namespace msocket
