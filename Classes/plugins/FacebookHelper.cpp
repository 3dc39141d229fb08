/*
 * Runs sign-in, identity, sharing and friend invitations over SocialPlugin, whose listener it is.
 * Requests carry a tag, and onAPI hands the reply to the method for that tag. One login callback
 * and one share callback can wait at a time, and the result handlers take them out and call them.
 * When a sign-in is needed first, afterLogin holds the step that follows it. A login therefore
 * succeeds only once the identity has been received and stored, not when the sign-in itself
 * returns.
 */
#include "plugins/FacebookHelper.h"

#include "engine/document/BoundedParse.h"

#include "GlobalNames.h"
#include "base/action/TextureBlur.h"
#include "data/ContentConfig.h"
#include "data/ContentLimits.h"
#include "data/Downloader.h"
#include "data/LocalizedString.h"
#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/image/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "plugins/AvatarFBLoader.h"

namespace qozuser {
namespace {

std::string writable() {
    return engine::FileUtils::shared().getWritablePath();
}

// A reply of the social network as a document; false (logged) when refused or unreadable.
bool readReply(const std::string& json, rapidjson::Document& document) {
    engine::document::Limits limits;
    // Replaces the parser's general size limit with the one for social replies; a refusal leaves
    // its reason in the text logged below.
    limits.maxBytes = contentlimits::SOCIAL_REPLY_MAX_BYTES;
    std::string why;
    if (engine::document::parseJson(document, json, limits, why))
        return true;
    engine::log("##FB reply not read: %s", why.c_str());
    return false;
}

// Empty text for a missing member, a value that is not a string, or a parent that is not an
// object, so callers need no checks. Numbers are not converted: an id sent as 42 without quotes
// reads as "".
std::string textOf(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject())
        return {};
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString())
        return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

void dispatch(const char* event) {
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(event);
}

}  // namespace

FacebookHelper* FacebookHelper::shared() {
    static FacebookHelper* instance = new FacebookHelper();
    return instance;
}

// Registration happens here, so shared() must have run once before this object can receive
// results.
FacebookHelper::FacebookHelper() {
    plugin::SocialPlugin::shared()->setListener(this);
}

// Clears the state in memory only: preferences and files stay, unlike in logout. Waiting callbacks
// are dropped without being called.
void FacebookHelper::reset() {
    profileLoaded = coverLoaded = invitableLoaded = invitableLoading = false;
    profilePath.clear();
    coverPath.clear();
    clearInvitableList();
    loginCallback = nullptr;
    shareCallback = nullptr;
    afterLogin = nullptr;
    afterLoginIsShare = false;
    plugin::SocialPlugin::shared()->setListener(this);
}

// The preferences hold bare file names, and the writable directory is put in front here. An empty
// preference leaves the path as it was.
void FacebookHelper::setup() {
    auto& preferences = engine::UserDefault::shared();
    std::string profile = preferences.getStringForKey(global::PREF_FB_PROFILE_FILE.key, "");
    std::string cover = preferences.getStringForKey(global::PREF_FB_COVER_FILE.key, "");
    if (!profile.empty())
        profilePath = writable() + profile;
    if (!cover.empty())
        coverPath = writable() + cover;
}

std::string FacebookHelper::accessToken() {
    return plugin::SocialPlugin::shared()->getAccessToken();
}

// The field is emptied before the call, so a callback runs at most once, and one that starts a new
// login does not lose the callback it has just set.
void FacebookHelper::callLogin(bool ok) {
    if (auto callback = std::exchange(loginCallback, nullptr))
        callback(ok);
}

void FacebookHelper::callShare(bool ok) {
    if (auto callback = std::exchange(shareCallback, nullptr))
        callback(ok);
}

// A callback still waiting from an earlier call is replaced without being called. With a session
// already open the sign-in is skipped, but the identity is requested afresh.
void FacebookHelper::login(std::function<void(bool)> callback) {
    loginCallback = std::move(callback);
    plugin::SocialPlugin* social = plugin::SocialPlugin::shared();
    if (social->isLoggedIn()) {
        requestBasicInfo();
        return;
    }
    // Set before the sign-in starts, because onLogin takes this step out when the answer comes.
    afterLogin = [this] { requestBasicInfo(); };
    afterLoginIsShare = false;
    social->login({"user_friends"});
}

// The reply returns through onAPI under the same tag, and receiveBasicInfo then ends the login.
void FacebookHelper::requestBasicInfo() {
    plugin::SocialPlugin::shared()->api("me", "GET", {{"fields", "id,name,cover"}}, KEY_API_ME_BASIC_INFO);
}

// A session alone is not enough: both picture file names must be stored, and the player must have
// an id and a name. The files themselves are not looked for.
bool FacebookHelper::verifyFbLogin() {
    auto& preferences = engine::UserDefault::shared();
    PlayerData* me = UserData::shared()->me;
    return plugin::SocialPlugin::shared()->isLoggedIn() &&
           !preferences.getStringForKey(global::PREF_FB_PROFILE_FILE.key, "").empty() &&
           !preferences.getStringForKey(global::PREF_FB_COVER_FILE.key, "").empty() && !me->socialId.empty() &&
           !me->name.empty();
}

void FacebookHelper::loadImage(std::function<void(bool)> callback) {
    engine::FileUtils& files = engine::FileUtils::shared();
    bool p = !profilePath.empty() && files.isFileExist(profilePath);
    bool c = !coverPath.empty() && files.isFileExist(coverPath);
    engine::TextureCache& textures = engine::TextureCache::shared();
    // With neither file on disk the callback runs at once, inside this call; otherwise it waits
    // for the loading.
    if (!p && !c) {
        if (callback)
            callback(false);
        return;
    }
    if (p && c) {
        textures.addImageAsync(profilePath, [this](engine::Texture2D*) { profileLoaded = true; });
        // Only the cover's request carries the callback, so the caller hears once and not once per
        // picture.
        textures.addImageAsync(coverPath, [this, callback](engine::Texture2D*) {
            coverLoaded = true;
            if (callback)
                callback(true);
        });
        return;
    }
    // Exactly one file exists here, so p alone selects path and flag. The pointer stays valid in
    // the later callback because the shared object is never deleted.
    bool* flag = p ? &profileLoaded : &coverLoaded;
    textures.addImageAsync(p ? profilePath : coverPath, [flag, callback](engine::Texture2D* texture) {
        if (texture)
            *flag = true;
        if (callback)
            callback(texture != nullptr);
    });
}

// Gives back the reference parseInvitableFriends took for each entry. Code that keeps an entry
// beyond this call needs a reference of its own.
void FacebookHelper::clearInvitableList() {
    for (FacebookUserData* data : invitableList)
        data->release();
    invitableList.clear();
}

void FacebookHelper::logout() {
    plugin::SocialPlugin::shared()->logout();
    profileLoaded = coverLoaded = invitableLoaded = invitableLoading = false;
    clearInvitableList();
    auto& preferences = engine::UserDefault::shared();
    engine::FileUtils& files = engine::FileUtils::shared();
    // The files go before the preferences are cleared, since the preferences are what names them.
    for (const char* key : {global::PREF_FB_PROFILE_FILE.key, global::PREF_FB_COVER_FILE.key}) {
        std::string file = preferences.getStringForKey(key, "");
        // The name comes from stored text and is about to be deleted as a path, so it must pass
        // the file name check first.
        if (!file.empty() && Downloader::isSafeFileName(file)) {
            engine::TextureCache::shared().removeTextureForKey(writable() + file);
            files.removeFile(writable() + file);
        }
    }
    for (const char* key : {global::PREF_FB_ID.key, global::PREF_FB_COVER_FILE.key, global::PREF_FB_PROFILE_FILE.key,
                            global::PREF_FB_NAME.key})
        preferences.setStringForKey(key, "");
    preferences.setIntegerForKey(global::PREF_LAST_LOGIN.key, 0);
    preferences.flush();
    profilePath.clear();
    coverPath.clear();
}

// The callback waits until one of the onShared handlers reports, or until a sign-in needed for the
// share fails.
void FacebookHelper::share(std::function<void(bool)> callback) {
    shareCallback = std::move(callback);
    auto open = [] {
        std::string page = ContentConfig::shared().getBaseUrl() + "/plumo/app.php";
        plugin::SocialPlugin::shared()->shareLink(page, LocalizedString("APP_NAME"),
                                                  LocalizedString("FACEBOOK_SHARE_CAPTION"), page);
    };
    shareSignedIn(open);
}

// Image and title are captured by value, because the step may run after a sign-in, when the
// caller's strings are gone. The share callback is not touched here.
void FacebookHelper::sharePhotoWithImage(const std::string& image, const std::string& title) {
    shareSignedIn([image, title] { plugin::SocialPlugin::shared()->sharePhoto(image, title); });
}

// With a session the step runs inside this call; without one it runs from onLogin, and not at all
// if the sign-in fails.
void FacebookHelper::shareSignedIn(std::function<void()> open) {
    if (plugin::SocialPlugin::shared()->isLoggedIn()) {
        open();
        return;
    }
    // A plain sign-in (no extra permissions) first; the share follows it.
    afterLogin = std::move(open);
    // Makes a failed sign-in end the share too. Without it onLogin(false) would tell only the
    // login callback, and the share callback would go on waiting.
    afterLoginIsShare = true;
    plugin::SocialPlugin::shared()->login({});
}

// False means a request is already under way and no second one is sent. receiveInvitableFriends
// opens the way again, as do reset and logout.
bool FacebookHelper::loadInviteList() {
    if (invitableLoading)
        return false;
    invitableLoading = true;
    plugin::SocialPlugin::shared()->api("me/invitable_friends", "GET",
                                        {{"fields", "id,name,picture"}, {"limit", "5000"}},
                                        KEY_API_GET_INVITABLE_FRIENDS);
    return true;
}

// Keeps the loaded friends but unties them from the list rows, so that no entry points to a row
// that may be gone.
void FacebookHelper::resetInviteList() {
    for (FacebookUserData* data : invitableList) {
        data->selected = false;
        data->row = nullptr;
    }
}

// The outcome comes later to onInviteFriendsWithInviteIdsResult, which turns it into an event.
void FacebookHelper::sendInviteToFriend(const std::vector<FacebookUserData*>& friends, std::function<void(bool)>) {
    std::vector<std::string> ids;
    for (FacebookUserData* data : friends)
        ids.push_back(data->inviteId);
    plugin::SocialPlugin::shared()->inviteFriendsWithInviteIds(ids, LocalizedString("FACEBOOK_INVITE_FRIEND_TITLE"),
                                                               LocalizedString("FACEBOOK_INVITE_FRIEND_CONTENT"));
}

void FacebookHelper::removeAllCachedFile() {
    std::string dir = writable() + AvatarFBLoader::CACHE_DIR + "/";
    engine::log("will remove dir: %s", dir.c_str());
    engine::FileUtils& files = engine::FileUtils::shared();
    // A missing folder counts as success: the left side is then true and removeDirectory is not
    // called.
    if (!files.isDirectoryExist(dir) || files.removeDirectory(dir))
        engine::log("remove all cached files succeed");
    else
        engine::log("remove cached file failed");
}

// Only the id is required; name and cover may stay empty. False can still leave fields of out
// changed, for instance the name when just the id is missing.
bool FacebookHelper::parseIdentity(const std::string& json, Identity& out) {
    rapidjson::Document document;
    // The order matters: HasMember may be asked only of an object, so the type is tested before
    // it.
    if (!readReply(json, document) || !document.IsObject() || document.HasMember("error"))
        return false;
    out.id = textOf(document, "id");
    out.name = textOf(document, "name");
    // Cleared first, so an Identity used twice does not keep the cover of the earlier reply.
    out.coverId.clear();
    out.coverSource.clear();
    auto cover = document.FindMember("cover");
    if (cover != document.MemberEnd() && cover->value.IsObject()) {
        out.coverId = textOf(cover->value, "id");
        out.coverSource = textOf(cover->value, "source");
    }
    return !out.id.empty();
}

// The caller owns one reference to each returned entry. A refused or unexpected reply gives an
// empty list.
std::vector<FacebookUserData*> FacebookHelper::parseInvitableFriends(const std::string& json) {
    std::vector<FacebookUserData*> friends;
    rapidjson::Document document;
    if (!readReply(json, document) || !document.IsObject())
        return friends;
    auto data = document.FindMember("data");
    if (data == document.MemberEnd() || !data->value.IsArray())
        return friends;
    // An entry of the wrong shape is not skipped: an array element 5, for example, gives an item
    // whose id, name and picture address are all empty.
    for (const rapidjson::Value& entry : data->value.GetArray()) {
        std::string url;
        if (entry.IsObject()) {
            auto picture = entry.FindMember("picture");
            if (picture != entry.MemberEnd() && picture->value.IsObject()) {
                auto inner = picture->value.FindMember("data");
                if (inner != picture->value.MemberEnd())
                    url = textOf(inner->value, "url");
            }
        }
        FacebookUserData* item = FacebookUserData::create(textOf(entry, "id"), textOf(entry, "name"), url);
        item->retain();
        friends.push_back(item);
    }
    return friends;
}

void FacebookHelper::onLogin(bool isLogin, const std::string& error) {
    engine::log("##FB isLogin: %d, error: %s", isLogin ? 1 : 0, error.c_str());
    // Both fields are emptied before the step runs, so a step that signs in again can set them
    // anew. For a share without a session, onLogin(true) opens the share and onLogin(false) ends
    // in callShare(false).
    std::function<void()> next = std::exchange(afterLogin, nullptr);
    bool wasShare = std::exchange(afterLoginIsShare, false);
    if (isLogin) {
        if (next)
            next();
        return;
    }
    callLogin(false);
    if (wasShare)
        callShare(false);
}

// Just the first 300 bytes of the reply are logged. A tag that matches neither request is ignored.
void FacebookHelper::onAPI(const std::string& tag, const std::string& jsonData) {
    engine::log("##FB onAPI: key -> %s, json -> %s", tag.c_str(), jsonData.substr(0, 300).c_str());
    if (tag == KEY_API_ME_BASIC_INFO)
        receiveBasicInfo(jsonData);
    else if (tag == KEY_API_GET_INVITABLE_FRIENDS)
        receiveInvitableFriends(jsonData);
}

// Stores the identity, starts the picture downloads and then reports the login. The login callback
// does not wait for the pictures: each is announced later by its own notification, FB_PROFILE or
// FB_COVER.
void FacebookHelper::receiveBasicInfo(const std::string& json) {
    Identity identity;
    if (!parseIdentity(json, identity)) {
        // An error object (a refused token, say) is no identity: nothing stored changes.
        callLogin(false);
        return;
    }
    auto& preferences = engine::UserDefault::shared();
    // The id comes from the network, so the file name is built from its stem and not from the raw
    // text.
    std::string profileFile = AvatarFBLoader::fileStemFor(identity.id) + ".png";
    profileUrl = AvatarFBLoader::pictureUrlFor(identity.id);
    profilePath = profileFile;
    coverUrl.clear();
    coverId.clear();
    // A cover needs both its id, which names the file, and its source, which is the address to
    // fetch. With one of them missing no cover is downloaded.
    if (!identity.coverId.empty() && !identity.coverSource.empty()) {
        coverUrl = identity.coverSource;
        coverId = identity.coverId;
        std::string coverFile = AvatarFBLoader::fileStemFor(coverId) + ".png";
        coverPath = coverFile;
        preferences.setStringForKey(global::PREF_FB_COVER_ID.key, coverId);
        preferences.setStringForKey(global::PREF_FB_COVER_FILE.key, coverFile);
    }
    preferences.setIntegerForKey(global::PREF_LAST_LOGIN.key, 2);
    preferences.setStringForKey(global::PREF_FB_ID.key, identity.id);
    preferences.setStringForKey(global::PREF_FB_NAME.key, identity.name);
    preferences.setStringForKey(global::PREF_FB_PROFILE_FILE.key, profileFile);
    preferences.flush();
    // Comes after the writes above, so that a setup reading the preferences finds the new
    // identity.
    UserData::shared()->setup();

    engine::log("Will download image with url: %s", profileUrl.c_str());
    Downloader::shared()->download(profileUrl, profileFile, [this](std::string&) {
        profileLoaded = true;
        engine::NotificationCenter::shared().postNotification(global::FB_PROFILE);
    });
    if (!coverUrl.empty()) {
        engine::log("Will download image with name: %s and url: %s", coverId.c_str(), coverUrl.c_str());
        // Copied for the callback, which runs later, when coverPath may already have changed.
        std::string coverFile = coverPath;
        Downloader::shared()->download(coverUrl, coverFile, [this, coverFile](std::string& path) {
            // The cover counts as loaded only after the blur, so the observers are told in its
            // callback and not when the download ends.
            TextureBlur::create(path, 30, coverFile, [this, path] {
                // Drops any texture cached under this path, so the next load reads the file again
                // instead of reusing the earlier picture.
                engine::TextureCache::shared().removeTextureForKey(path);
                coverLoaded = true;
                engine::NotificationCenter::shared().postNotification(global::FB_COVER);
            });
        });
    }
    callLogin(true);
}

// The old entries are released before the new ones are read, so pointers into the former list must
// not be used afterwards. An unreadable reply leaves the list empty, yet the loading still ends.
void FacebookHelper::receiveInvitableFriends(const std::string& json) {
    clearInvitableList();
    invitableList = parseInvitableFriends(json);
    for (FacebookUserData* data : invitableList)
        engine::log("##FB invitable friend: %s (%s)", data->name.c_str(), data->inviteId.c_str());
    // Both flags change before the event goes out, so a listener sees a finished load and may call
    // loadInviteList again.
    invitableLoading = false;
    invitableLoaded = true;
    dispatch(EVENT_GET_INVITABLE_FRIENDS_SUCCESS);
}

void FacebookHelper::onSharedSuccess(const std::string& message) {
    engine::log("##FB onSharedSuccess:%s", message.c_str());
    callShare(true);
}

void FacebookHelper::onSharedFailed(const std::string& message) {
    engine::log("##FB onSharedFailed:%s", message.c_str());
    callShare(false);
}

// A cancelled share reaches the caller as false, just like a failed one.
void FacebookHelper::onSharedCancel() {
    engine::log("##FB onSharedCancel");
    callShare(false);
}

// Logged only: no callback and no waiting step depends on this result.
void FacebookHelper::onPermission(bool isLogin, const std::string& error) {
    engine::log("##FB onPermission: %d, error: %s", isLogin ? 1 : 0, error.c_str());
}

void FacebookHelper::onInviteFriendsWithInviteIdsResult(bool result, const std::string& message) {
    engine::log("##FB invite friends with inviteIdsResult callback flag: %d, message: %s ", result ? 1 : 0,
                message.c_str());
    dispatch(result ? EVENT_SEND_INVITABLE_SUCCEED : EVENT_SEND_INVITABLE_FAIL);
}

void FacebookHelper::onInviteFriendsResult(bool result, const std::string& message) {
    engine::log("##FB invite friends result: %d, message: %s", result ? 1 : 0, message.c_str());
}

}  // namespace qozuser
