/*
 * Copies the login data in create() and lays it out in pack(), where an empty name alone selects
 * the device form.
 */
#include "msocket/requests/LoginRequest.h"

#include "msocket/MessageText.h"
#include "msocket/requests/RequestText.h"

namespace msocket {

LoginRequest* LoginRequest::create(const std::string& account, const std::string& name, const std::string& deviceInfo,
                                   int platform, int langId, const std::string& accessToken) {
    auto* request = new LoginRequest();
    request->msgId = CODE;
    request->account = account;
    request->name = name;
    request->deviceInfo = deviceInfo;
    request->platform = platform;
    request->langId = langId;
    request->accessToken = accessToken;
    return request;
}

std::string LoginRequest::pack() {
    // The first field is the login kind, 1 or 2; the next five hold the same positions in both
    // forms.
    std::vector<std::string> fields{
        number(name.empty() ? DEVICE_LOGIN : SOCIAL_LOGIN), account, "96", "8", deviceInfo, number(platform)};
    if (!name.empty()) {
        // The display name comes from the social network and may hold quotes or backslashes.
        fields.push_back(escapeUserText(name));
    }
    // Follows the optional name, so the language id is field 7 of a device login and field 8 of a
    // social one.
    fields.push_back(number(langId));
    if (!name.empty() && !accessToken.empty())
        fields.push_back(escapeUserText(accessToken));
    return packRequestText(msgId, fields);
}

}  // namespace msocket
