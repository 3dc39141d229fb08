// The sandbox's social network: the part of a social graph's HTTP API that the game uses.
//
//   GET  /dialog/oauth?redirect_uri=&state=   the login page (a form)
//   POST /dialog/oauth                        email, password, redirect_uri, state: on success a
//                                             redirect to the loopback redirect_uri with
//                                             access_token, expires_in and state
//   GET  /me?fields=id,name,cover             the signed-in user
//   GET  /me/invitable_friends?limit=5000     friends to invite: id (an invite id), name, picture
//   GET  /me/apprequests                      invitations the user sent (for the game server)
//   POST /me/apprequests?to=ID,ID&message=    invitations by invite ids
//   POST /me/feed?link=&name=&message=        a link share
//   POST /me/photos?caption=  (body: picture)  a photo share; the picture and caption are kept
//   GET  /me/feed, /me/photos, /photos/ID     what was shared
//   GET  /USER_ID/picture?type=large          a user's public picture (no token)
//   GET  /pictures/cover-ID.png               cover pictures
//
// Every /me and /photos request needs a live access token (the access_token parameter or an
// "Authorization: Bearer" header); a missing, unknown or expired one gets 401 with a
// graph-style error object.
#pragma once

#include <memory>

#include "sandbox/SandboxConfig.h"
#include "sandbox/ServiceArea.h"

namespace sandbox {

class SocialStore;
class SocialPictures;

class SocialArea : public ServiceArea {
public:
    explicit SocialArea(const SandboxConfig& config);
    ~SocialArea() override;
    const char* name() const override { return "social network"; }
    void prepare(SandboxDatabase& database, const std::string& dataDir) override;
    void addRoutes(httplib::Server& http) override;

private:
    SandboxConfig config_;
    std::unique_ptr<SocialStore> store_;
    std::unique_ptr<SocialPictures> pictures_;
};

}  // namespace sandbox
