/*
 * Keeps two facts in step: the token the device holds now and, per user, the token the service
 * last confirmed. A send needs a logged-in user and a non-empty token, which can arrive in either
 * order: receiveEvent acts when the login comes last, onReceiveRegistrationToken when the token
 * does. Both consult the cache before they call sendTokenWithUserIdToServer, and its successful
 * reply writes the cache through updateCachedFile. The cache path has to be set before the cache
 * is read, and an empty path means the cache has not been loaded yet.
 */
#include "plugins/GCMHelper.h"

#include <cstring>

#include "GlobalNames.h"
#include "data/ContentConfig.h"
#include "data/EventCenter.h"
#include "data/UserData.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

namespace plugin {

namespace {

// Percent-encodes everything but the unreserved characters, so that a value cannot add or
// change query parameters.
std::string encodeQueryValue(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    // Unsigned, because a negative char would make the shift below index outside the table. The
    // byte 0xC3 gives 12 and 3, so it becomes "%C3".
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Puts the values, in order, in place of the "%s" of the format.
std::string fillPlaceholders(const std::string& format, std::initializer_list<std::string> values) {
    // The search runs over the format only and resumes behind each placeholder, so a "%s" inside a
    // value is not filled again. "a=%s&b=%s" with 1 and 2 gives "a=1&b=2"; surplus values are
    // dropped and surplus placeholders stay as they are.
    std::string out;
    size_t pos = 0;
    for (const std::string& value : values) {
        size_t hit = format.find("%s", pos);
        if (hit == std::string::npos)
            break;
        out.append(format, pos, hit - pos).append(value);
        pos = hit + 2;
    }
    return out.append(format, pos, std::string::npos);
}

int loggedInUserId() {
    return qozuser::UserData::shared()->me->id;
}

}  // namespace

GCMHelper* GCMHelper::shared() {
    // Not deleted here, so the listener and the request callbacks can hold a plain pointer to it.
    static GCMHelper* instance = new GCMHelper();
    return instance;
}

std::string GCMHelper::send_token_link() {
    return ContentConfig::shared().getBaseUrl() + SEND_TOKEN_PATH;
}

void GCMHelper::initialize() {
    // Drops an earlier listener first; otherwise a second call would leave two, and each login
    // event would be handled twice.
    shutdown();
    listener = engine::EventListenerCustom::create(EventCenter::EVENT_USER,
                                                   [this](engine::EventCustom* event) { receiveEvent(event); });
    // Kept by us as well, so that a reset of the dispatcher cannot leave the pointer dangling.
    listener->retain();
    engine::Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(listener, LISTENER_PRIORITY);

    cachedFilePath = engine::FileUtils::shared().getWritablePath() + CACHED_FILE;
    loadCache();
    registrationToken = engine::UserDefault::shared().getStringForKey(key_registration_token,
                                                                      global::PREF_KEY_REGISTRATION_TOKEN.defaultValue);
}

void GCMHelper::shutdown() {
    // The empty path makes a token that arrives before the next initialize load the cache again.
    // The registration token itself is kept.
    cachedFilePath.clear();
    cache.clear();
    if (listener == nullptr)
        return;
    engine::Director::shared().getEventDispatcher()->removeEventListener(listener);
    listener->release();
    listener = nullptr;
}

void GCMHelper::loadCache() {
    cache.clear();
    engine::ValueMap stored;
    if (!engine::FileUtils::shared().readValueMap(cachedFilePath, stored)) {
        engine::log("GCMHelper: the cache file %s is damaged; every user is registered again", cachedFilePath.c_str());
        return;
    }
    for (const auto& [user, token] : stored) {
        // An empty text is what getEntry returns for an unknown user, so such entries are left
        // out, as are values that are not strings.
        if (token.getType() == engine::Value::Type::STRING && !token.asString().empty())
            cache[user] = token.asString();
    }
}

void GCMHelper::onReceiveRegistrationToken(const std::string& token) {
    // A host may hand over its token before the launch has initialised this component.
    if (cachedFilePath.empty()) {
        cachedFilePath = engine::FileUtils::shared().getWritablePath() + CACHED_FILE;
        loadCache();
    }
    registrationToken = token;
    engine::UserDefault::shared().setStringForKey(key_registration_token, token);
    engine::UserDefault::shared().flush();

    // One entry with another token is enough to drop them all, since the cache may only list users
    // of the current token. With user 7 cached under A, a new token B removes the file and
    // registers the logged-in user with B; A again changes nothing and sends only if that user has
    // no entry. An empty token also clears a filled cache, but nothing is sent for it.
    bool changed = false;
    for (const auto& entry : cache) {
        if (entry.second != token) {
            changed = true;
            break;
        }
    }
    if (changed) {
        engine::FileUtils::shared().removeFile(cachedFilePath);
        cache.clear();
    }

    int user = loggedInUserId();
    if (user < 1 || token.empty())
        return;
    if (changed || getEntry(user).empty())
        sendTokenWithUserIdToServer(user);
}

void GCMHelper::receiveEvent(engine::EventCustom* event) {
    // The event's user data is read as a zero-terminated event name, so whoever dispatches this
    // event has to pass one.
    const char* name = event != nullptr ? static_cast<const char*>(event->getUserData()) : nullptr;
    engine::log("Receive %s event at %s", name != nullptr ? name : "", "receiveEvent");
    if (name == nullptr || std::strcmp(name, EventCenter::EVENT_LOGIN) != 0)
        return;

    int user = loggedInUserId();
    if (user < 1 || registrationToken.empty())
        return;
    // A different or missing entry leads to a send, so a login after a failed registration tries
    // again.
    if (getEntry(user) == registrationToken)
        return;
    sendTokenWithUserIdToServer(user);
}

std::string GCMHelper::getEntry(int userId) const {
    auto found = cache.find(std::to_string(userId));
    return found != cache.end() ? found->second : std::string();
}

void GCMHelper::updateCachedFile(int userId, const std::string& token) {
    cache[std::to_string(userId)] = token;
    // The whole file is rewritten from the map. If writing fails, the entry still holds in memory,
    // so the user is sent again only after a restart.
    engine::ValueMap stored;
    for (const auto& [user, cachedToken] : cache)
        stored.emplace(user, engine::Value(cachedToken));
    if (engine::FileUtils::shared().writeValueMapToFile(stored, cachedFilePath))
        engine::log("save cached file succeed at func: %s", "updateCachedFile");
    else
        engine::log("Save failed at func: %s", "updateCachedFile");
}

void GCMHelper::sendTokenWithUserIdToServer(int userId) {
    // A copy, because registrationToken may be replaced before the reply comes; the callback
    // compares the two.
    const std::string token = registrationToken;
    // The order of the values has to match the placeholders of SEND_TOKEN_PATH: user id, token,
    // platform code.
    const std::string url = fillPlaceholders(
        send_token_link(), {encodeQueryValue(std::to_string(userId)), encodeQueryValue(token),
                            encodeQueryValue(std::to_string(qozuser::UserData::shared()->platformCode))});
    engine::log("GCMHelper: registering the push token for user %d", userId);
    auto* request = new engine::HttpRequest();
    request->setUrl(url);
    request->setRequestType(engine::HttpRequest::Type::GET);
    request->setTag("push-registration");
    request->setResponseCallback([this, userId, token](engine::HttpClient*, engine::HttpResponse* response) {
        if (response == nullptr) {
            engine::log("No Response");
            return;
        }
        if (!response->isSucceed()) {
            engine::log("Response failed");
            engine::log("Error Buffer: %s", response->getErrorBuffer());
            return;
        }
        engine::log("Send token successfully");
        // Only while it is still the current token: a refresh during the request sends anew.
        if (token == registrationToken)
            updateCachedFile(userId, token);
    });
    engine::HttpClient::getInstance()->send(request);
    // Gives up the reference that new created, once the request has been handed to the client.
    request->release();
}

}  // namespace plugin
