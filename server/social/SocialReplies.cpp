/*
 * Turns an HTTP status and a JSON body into result structs, keeping no state and doing no network
 * work. Both parsers take the same path: the body is parsed under a size limit, a status other
 * than 200 becomes an error text, and then the wanted members are copied out. A failure comes back
 * in `error` with `ok` left false.
 */
#include "server/social/SocialReplies.h"

#include "engine/base/Log.h"
#include "engine/document/BoundedParse.h"

namespace server {
namespace {

// A missing member, a value that is not a string and a parent that is not an object all read as
// empty text, so callers test for empty alone.
std::string textMember(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject())
        return {};
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString())
        return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// Status 400 with the message "bad token" gives "HTTP 400: bad token"; the message is cut at 200
// bytes to keep log lines short.
std::string errorOf(int httpStatus, const rapidjson::Document& document) {
    if (document.IsObject()) {
        auto it = document.FindMember("error");
        if (it != document.MemberEnd() && it->value.IsObject()) {
            std::string message = textMember(it->value, "message");
            if (!message.empty())
                return "HTTP " + std::to_string(httpStatus) + ": " + message.substr(0, 200);
        }
    }
    return "HTTP " + std::to_string(httpStatus);
}

// The reply as a document, or false with `error` saying why it cannot be read.
bool readReply(int httpStatus, const std::string& body, rapidjson::Document& document, std::string& error) {
    engine::document::Limits limits;
    limits.maxBytes = SOCIAL_REPLY_MAX_BYTES;
    std::string why;
    if (engine::document::parseJson(document, body, limits, why))
        return true;
    engine::log("social: reply not read: %s", why.c_str());
    error = "unreadable reply (HTTP " + std::to_string(httpStatus) + ")";
    return false;
}

}  // namespace

SocialIdentity parseIdentity(int httpStatus, const std::string& body) {
    SocialIdentity identity;
    rapidjson::Document document;
    // Read before the status is checked, because an error reply carries its message in the body. A
    // 502 with an HTML page ends here as unreadable.
    if (!readReply(httpStatus, body, document, identity.error))
        return identity;
    if (httpStatus != 200) {
        identity.error = errorOf(httpStatus, document);
        return identity;
    }
    identity.id = textMember(document, "id");
    identity.name = textMember(document, "name");
    // The id alone decides; a missing name stays empty.
    identity.ok = !identity.id.empty();
    if (!identity.ok)
        identity.error = "reply without an id";
    return identity;
}

SocialInvitations parseInvitations(int httpStatus, const std::string& body) {
    SocialInvitations result;
    rapidjson::Document document;
    if (!readReply(httpStatus, body, document, result.error))
        return result;
    if (httpStatus != 200) {
        result.error = errorOf(httpStatus, document);
        return result;
    }
    // HasMember() comes first because operator[] needs the member to exist.
    if (!document.IsObject() || !document.HasMember("data") || !document["data"].IsArray()) {
        result.error = "reply without a data list";
        return result;
    }
    for (const rapidjson::Value& entry : document["data"].GetArray()) {
        if (!entry.IsObject() || !entry.HasMember("to"))
            continue;
        SocialInvitation invitation{textMember(entry["to"], "id"), textMember(entry["to"], "name")};
        if (!invitation.toId.empty())
            result.sent.push_back(std::move(invitation));
    }
    // Entries without a recipient id were skipped, so an empty list is still a good answer.
    result.ok = true;
    return result;
}

}  // namespace server
