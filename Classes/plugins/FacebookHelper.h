// The game's one contact with the social network, through the social-network plug-in: sign-in
// and sign-out, the player's identity (id, name, cover) kept in the preferences with the
// profile photo and a blurred cover picture cached as files, the link and photo shares, the
// list of friends to invite and the invitations.
//
// Every callback a caller hands over is called at most once and forgotten when called, so a
// callback of a screen that has since closed never runs twice. All of it lives on the main
// thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plugins/FacebookUserData.h"
#include "plugins/SocialPlugin.h"

namespace qozuser {

class FacebookHelper : public plugin::SocialPluginListener {
public:
    static constexpr char KEY_API_GET_INVITABLE_FRIENDS[] = "api_get_invitable_friends";
    static constexpr char KEY_API_ME_BASIC_INFO[] = "me.basic.info";
    static constexpr char EVENT_GET_INVITABLE_FRIENDS_SUCCESS[] = "get_invitable_friends_success";
    static constexpr char EVENT_SEND_INVITABLE_SUCCEED[] = "event_send_invitalbe_succeed";
    static constexpr char EVENT_SEND_INVITABLE_FAIL[] = "event_send_invitable_fail";

    static FacebookHelper* shared();

    void setup();
    void login(std::function<void(bool)> callback);
    bool verifyFbLogin();
    void loadImage(std::function<void(bool)> callback);
    void logout();
    void share(std::function<void(bool)> callback);
    void sharePhotoWithImage(const std::string& image, const std::string& title);
    bool loadInviteList();
    std::vector<FacebookUserData*>& getInvitableList() { return invitableList; }
    bool isInvitableLoaded() const { return invitableLoaded; }
    void resetInviteList();
    void sendInviteToFriend(const std::vector<FacebookUserData*>& friends, std::function<void(bool)> callback);
    bool isLoadedProfile() const { return profileLoaded; }
    bool isLoadedCover() const { return coverLoaded; }
    const std::string& getProfilePath() const { return profilePath; }
    const std::string& getCoverPath() const { return coverPath; }
    void removeAllCachedFile();
    // The session's access token for the game server's login ("" without a session).
    std::string accessToken();
    // Forgets the run's state (flags, list, pending callbacks); tests start from a clean helper.
    void reset();

    // Reads "me" with id, name and cover; false for an unreadable reply, an error object or a
    // reply without an id.
    struct Identity {
        std::string id, name, coverId, coverSource;
    };
    static bool parseIdentity(const std::string& json, Identity& out);
    // The friends of an invitable-friends reply, in order; an unreadable reply gives none.
    static std::vector<FacebookUserData*> parseInvitableFriends(const std::string& json);

    // plugin::SocialPluginListener
    void onLogin(bool isLogin, const std::string& error) override;
    void onAPI(const std::string& tag, const std::string& jsonData) override;
    void onSharedSuccess(const std::string& message) override;
    void onSharedFailed(const std::string& message) override;
    void onSharedCancel() override;
    void onPermission(bool isLogin, const std::string& error) override;
    void onInviteFriendsWithInviteIdsResult(bool result, const std::string& message) override;
    void onInviteFriendsResult(bool result, const std::string& message) override;

private:
    FacebookHelper();
    void requestBasicInfo();
    void shareSignedIn(std::function<void()> open);
    void receiveBasicInfo(const std::string& json);
    void receiveInvitableFriends(const std::string& json);
    void clearInvitableList();
    void callLogin(bool ok);
    void callShare(bool ok);

    bool profileLoaded = false;
    bool coverLoaded = false;
    bool invitableLoaded = false;
    bool invitableLoading = false;
    std::string profilePath;
    std::string coverPath;
    std::vector<FacebookUserData*> invitableList;
    std::string profileUrl;
    std::string coverUrl;
    std::string coverId;
    std::function<void(bool)> loginCallback;
    std::function<void(bool)> shareCallback;
    std::function<void()> afterLogin;
    bool afterLoginIsShare = false;
};

}  // namespace qozuser
