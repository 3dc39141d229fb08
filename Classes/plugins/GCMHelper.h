// The push-token component: keeps the host's registration token (preference
// "key_registration_token") and registers it with the push registration service for each user
// that logs in on this device, once per user and token. The users already registered with the
// current token are cached in the property-list file "user-reg" of the writable directory, so
// nothing is sent again after a restart; a new token drops the cache and is sent again for the
// logged-in user. A user is cached only once the service has confirmed the registration, so a
// failed one is tried again at the next login or token refresh. Main thread only.
#pragma once

#include <string>
#include <unordered_map>

namespace engine {
class EventCustom;
class EventListenerCustom;
}  // namespace engine

namespace plugin {

class GCMHelper {
public:
    static constexpr char CACHED_FILE[] = "user-reg";
    static constexpr char key_registration_token[] = "key_registration_token";
    // Behind the service's base address; the three values are URL-encoded.
    static constexpr char SEND_TOKEN_PATH[] = "/tepun/register.php?name=%s&regId=%s&type=%s";
    // Priority of the "event_user_custom" listener.
    static constexpr int LISTENER_PRIORITY = 3;

    static GCMHelper* shared();

    // The registration address format: the content service's base address (a setting, see
    // ContentConfig) followed by SEND_TOKEN_PATH.
    static std::string send_token_link();

    // At launch: listens to the named application events, loads the cache and the stored token.
    // Calling it again starts over from the files (the writable directory may have changed).
    void initialize();
    // Stops listening and forgets the cache read (the end of the process, tests).
    void shutdown();

    void onReceiveRegistrationToken(const std::string& token);
    void receiveEvent(engine::EventCustom* event);
    // The token last registered for the user, "" when none.
    std::string getEntry(int userId) const;
    // Records that `token` is registered for the user and rewrites the cache file.
    void updateCachedFile(int userId, const std::string& token);
    void sendTokenWithUserIdToServer(int userId);

    const std::string& getRegistrationToken() const { return registrationToken; }
    const std::string& getCachedFilePath() const { return cachedFilePath; }

private:
    GCMHelper() = default;
    void loadCache();

    engine::EventListenerCustom* listener = nullptr;
    std::string registrationToken;
    std::string cachedFilePath;
    std::unordered_map<std::string, std::string> cache;
};

}  // namespace plugin
