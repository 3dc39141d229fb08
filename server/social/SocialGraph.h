// What the game server asks the social network: whose access token this is, and which
// invitations that account has sent. Answers arrive later, on the game loop's thread, so a slow
// or absent social network never holds up the games.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace server {

struct SocialIdentity {
    bool ok = false;
    std::string error;  // why not, for the log (never the token)
    std::string id;
    std::string name;
};

struct SocialInvitation {
    std::string toId;
    std::string toName;
};

struct SocialInvitations {
    bool ok = false;
    std::string error;
    std::vector<SocialInvitation> sent;
};

class SocialGraph {
public:
    virtual ~SocialGraph() = default;
    virtual void identify(const std::string& accessToken, std::function<void(SocialIdentity)> done) = 0;
    virtual void sentInvitations(const std::string& accessToken, std::function<void(SocialInvitations)> done) = 0;
};

}  // namespace server
