// The social-network plug-in of the desktop host: sign-in, sign-out, graph requests by path,
// method, parameters and tag, the link share, the photo share and invitations by invite ids,
// all over HTTP (the engine's client) against the configured graph service (quorvanta-sandbox,
// or any service with the same API). Results come back through one listener, on the main
// thread.
//
// Sign-in goes the way desktop programs sign in to a web service: the service's login page
// (opened in the browser) redirects to a loopback address of ours with the access token. In
// FORM mode (headless runs) the plug-in fills that same login form over HTTP. The session (the
// token and its end) is kept in the file "social-session" of the writable directory, readable
// by the player only, and is never logged.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plugin {

class LoopbackRedirect;

class SocialPluginListener {
public:
    virtual ~SocialPluginListener() = default;
    virtual void onLogin(bool isLogin, const std::string& error) = 0;
    // The reply body of a graph request (a JSON text, possibly an error object; "" when the
    // service could not be reached).
    virtual void onAPI(const std::string& tag, const std::string& jsonData) = 0;
    virtual void onSharedSuccess(const std::string& message) = 0;
    virtual void onSharedFailed(const std::string& message) = 0;
    virtual void onSharedCancel() = 0;
    virtual void onPermission(bool isLogin, const std::string& error) = 0;
    virtual void onInviteFriendsWithInviteIdsResult(bool result, const std::string& message) = 0;
    virtual void onInviteFriendsResult(bool result, const std::string& message) = 0;
};

struct SocialPluginSettings {
    enum class LoginMode { BROWSER, FORM };
    std::string graphUrl = "http://127.0.0.1:8090";  // no trailing slash
    LoginMode mode = LoginMode::FORM;
    // FORM mode: the account the login form is filled with.
    std::string formEmail;
    std::string formPassword;
    // BROWSER mode: opens the login page (default: a log line with the address).
    std::function<void(const std::string& url)> openBrowser;
    // How long a browser sign-in may take before it counts as cancelled.
    float browserSeconds = 300.f;
};

class SocialPlugin {
public:
    static constexpr char SESSION_FILE[] = "social-session";
    static SocialPlugin* shared();

    void configure(const SocialPluginSettings& settings);
    const SocialPluginSettings& settings() const { return settings_; }
    const std::string& getGraphUrl() const { return settings_.graphUrl; }
    std::string getSDKVersion() const { return "quorvanta-social 1.0"; }
    void setListener(SocialPluginListener* listener) { listener_ = listener; }

    // A live session (a token that has not yet reached its end).
    bool isLoggedIn();
    // The session's token, "" without one (sent to the game server, which checks it).
    std::string getAccessToken();
    void login(const std::vector<std::string>& permissions);
    // Why the last sign-in failed, so that the player hears which of the three it was.
    enum class LoginFailure { NONE, WRONG_CREDENTIALS, CANCELLED, UNAVAILABLE };
    LoginFailure lastLoginFailure() const { return lastLoginFailure_; }
    void logout();
    void api(const std::string& path, const std::string& method, const std::map<std::string, std::string>& params,
             const std::string& tag);
    void shareLink(const std::string& link, const std::string& title, const std::string& text,
                   const std::string& image);
    // The picture file is sent as it is; the caption is kept with it.
    void sharePhoto(const std::string& imagePath, const std::string& caption);
    void inviteFriendsWithInviteIds(const std::vector<std::string>& inviteIds, const std::string& title,
                                    const std::string& message);
    // Invite ids per request, as many as the network takes in one.
    static constexpr size_t INVITES_PER_REQUEST = 50;
    // Ends a sign-in in progress (its listener thread is joined). Safe to call twice.
    void shutdown();

    static std::string urlEncode(const std::string& text);

private:
    SocialPlugin();
    ~SocialPlugin();
    void loadSession();
    void storeSession(const std::string& token, long expiresIn);
    void clearSession();
    void finishLogin(bool ok, const std::string& error, LoginFailure failure);
    void post(const std::string& pathAndQuery, const std::string& body, const std::string& contentType,
              std::function<void(bool ok, long status, const std::string& body)> done);
    std::vector<std::string> authorization();
    void shareAnswered(bool ok, long status, const std::string& body);
    void sendInvitations(std::shared_ptr<std::vector<std::string>> bodies, size_t index);

    SocialPluginSettings settings_;
    SocialPluginListener* listener_ = nullptr;
    LoginFailure lastLoginFailure_ = LoginFailure::NONE;
    std::unique_ptr<LoopbackRedirect> redirect_;
    // The session is read by the login request on the connection's threads too.
    std::recursive_mutex sessionMutex_;
    bool sessionLoaded_ = false;
    std::string token_;
    long long expiresAt_ = 0;
    int loginAttempt_ = 0;
    bool loginRunning_ = false;
};

}  // namespace plugin
