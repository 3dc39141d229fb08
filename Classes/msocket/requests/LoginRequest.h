// Logs the player in, with a device account (no name) or a social-network account (with the
// display name). A device login has 7 fields, a social-network login 8, and 9 when it carries the
// social network's access token after the language id (the server confirms the account with
// it; a reader that does not know the field ignores it).
#pragma once

#include <string>

#include "msocket/IRequest.h"

namespace msocket {

class LoginRequest : public IRequest {
public:
    static constexpr int CODE = 100001;
    static constexpr int DEVICE_LOGIN = 1;
    static constexpr int SOCIAL_LOGIN = 2;

    static LoginRequest* create(const std::string& account, const std::string& name, const std::string& deviceInfo,
                                int platform, int langId, const std::string& accessToken = "");
    std::string pack() override;

    std::string account;
    std::string name;
    std::string deviceInfo;
    int platform = 0;
    int langId = 0;
    std::string accessToken;  // social logins only

private:
    LoginRequest() = default;
};

}  // namespace msocket
