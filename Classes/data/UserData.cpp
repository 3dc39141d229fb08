/*
 * Holds the one shared record of the local player and the current opponent, and keeps it current
 * from two sources: the preference store and server responses. initialize() hooks the record to
 * the response event and must come before socket traffic; each response then hops from the
 * receiving thread to the main thread, where __receiveMsgResponse() picks the fields to update by
 * message id. setup() copies the stored account into the profile, and resetLogin() undoes the
 * login side of it. Plain fields have no lock and rely on that hop, while the resumption secret
 * has its own mutex because socket threads read it.
 */
#include "data/UserData.h"

#include <algorithm>
#include <cstdio>

#include "GlobalNames.h"
#include "base/MainThreadHold.h"
#include "data/LevelHelper.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "msocket/SocketController.h"
#include "msocket/requests/FreeChargeRequest.h"
#include "msocket/requests/UserInfoRequest.h"
#include "msocket/responses/IAPChargeResponse.h"
#include "msocket/responses/LoginResponse.h"
#include "msocket/responses/FreeChargeResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/UserInfoResponse.h"

namespace qozuser {

// Out-of-range counts are pulled to the nearest bound: -5 gives 0, 20 stays 20 and 1500 gives
// 1000.
int UserData::matchQuestionsFrom(int questionCount) {
    return std::clamp(questionCount, 0, MAX_MATCH_QUESTIONS);
}

// Clamping comes before the multiplication, so a huge count from the server cannot overflow the
// int: 20 questions give 200, and the result never exceeds 10000, which a float holds exactly.
float UserData::maxPointsFor(int questionCount) {
    return static_cast<float>(matchQuestionsFrom(questionCount) * 10);
}

// The function-local static is initialized once even if several threads make the first call
// together.
UserData* UserData::shared() {
    static UserData* instance = new UserData();
    return instance;
}

// Without the emoticon file the list and the map simply stay empty; construction still completes.
UserData::UserData() : mission(new MissionInfo()), me(new PlayerData()), opponent(new PlayerData()) {
    auto& files = engine::FileUtils::shared();
    const std::string path = files.fullPathForFilename(EMOTICON_FILE);
    if (path.empty()) {
        engine::log("UserData: %s not found, no emoticons", EMOTICON_FILE);
    } else {
        loadEmoticons(files.getValueVectorFromFile(path));
    }
}

// The callback captures this, so the listener leaves the dispatcher before the members go. The
// release pairs with the retain in initialize(); the pointer is null if that never ran.
UserData::~UserData() {
    if (responseListener) {
        engine::Director::shared().getEventDispatcher()->removeEventListener(responseListener);
        responseListener->release();
    }
    delete mission;
    delete me;
    delete opponent;
}

// The number is padded to at least two digits and grows beyond that: index 99 gives "100.png". The
// buffer has room for the longest size_t.
std::string UserData::emoticonPictureName(size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "%02zu.png", index + 1);
    return name;
}

// Position in the list decides the picture, so reordering the codes changes the pictures. The list
// keeps duplicates, but in the map the last one wins: a code at positions 0 and 4 maps to
// "05.png".
void UserData::loadEmoticons(const engine::ValueVector& codes) {
    emoticonNames = codes;
    emoticonFiles.clear();
    for (size_t i = 0; i < codes.size(); ++i) {
        emoticonFiles[codes[i].asString()] = emoticonPictureName(i);
    }
}

void UserData::initialize() {
    // A repeated call reuses the existing listener; a second one would handle each response twice.
    if (!responseListener) {
        // The response arrives on the receiving thread; the fields are written on the main
        // thread, where the screens read them, and the response is kept until then.
        responseListener = engine::EventListenerCustom::create(global::EVENT_RESPONSE, [this](engine::EventCustom* event) {
            // The cast from void* checks nothing, so whoever dispatches this event must pass an
            // IResponse pointer or null.
            auto* response = static_cast<msocket::IResponse*>(event->getUserData());
            if (!response) {
                return;
            }
            // Held, not retained bare: work dropped unrun (a director reset) still lets go of it.
            engine::Director::shared().getScheduler()->performFunctionInMainThread(
                [this, response, held = holdOnMainThread(response)] { __receiveMsgResponse(response); });
        });
        // Kept beyond the autorelease pool's drain; released by the destructor.
        responseListener->retain();
    }
    // Again after the engine dropped every listener (a reset of the director).
    if (!responseListener->isRegistered())
        engine::Director::shared().getEventDispatcher()->addEventListenerWithFixedPriority(
            responseListener, RESPONSE_LISTENER_PRIORITY);
    platformCode = 1;
    // The host bridge describes every device with this same constant.
    mobileInfo = "android";
    findingWaitSeconds = 8;
    // Must precede the first text lookup: with langId still -1, localizedFileFor() looks for
    // "-1.localized" and, finding none, falls back to 2.localized, whose entries then stay cached.
    langId = engine::UserDefault::shared().getIntegerForKey(global::PREF_LANG_ID.key, global::PREF_LANG_ID.defaultValue);
}

// Only the social branch loads profile fields; the other branches leave those already in me
// untouched, and an unknown stored type changes nothing in me.
void UserData::setup() {
    auto& preferences = engine::UserDefault::shared();
    const int type = preferences.getIntegerForKey(global::PREF_LAST_LOGIN.key, global::PREF_LAST_LOGIN.defaultValue);
    if (type == PlayerData::LOGIN_DEVICE) {
        me->loginType = PlayerData::LOGIN_DEVICE;
        engine::log("User type is DEVICE");
    } else if (type == PlayerData::LOGIN_SOCIAL) {
        me->loginType = PlayerData::LOGIN_SOCIAL;
        me->socialId = preferences.getStringForKey(global::PREF_FB_ID.key, global::PREF_FB_ID.defaultValue);
        me->socialCoverId = preferences.getStringForKey(global::PREF_FB_COVER_ID.key, global::PREF_FB_COVER_ID.defaultValue);
        me->profilePhotoFile =
            preferences.getStringForKey(global::PREF_FB_PROFILE_FILE.key, global::PREF_FB_PROFILE_FILE.defaultValue);
        me->coverPhotoFile =
            preferences.getStringForKey(global::PREF_FB_COVER_FILE.key, global::PREF_FB_COVER_FILE.defaultValue);
        me->name = preferences.getStringForKey(global::PREF_FB_NAME.key, global::PREF_FB_NAME.defaultValue);
        engine::log("User type is FACEBOOK, Profile path: %s, Cover path: %s", me->profilePhotoFile.c_str(),
                    me->coverPhotoFile.c_str());
    } else if (type == PlayerData::LOGIN_NONE) {
        me->loginType = PlayerData::LOGIN_NONE;
        engine::log("Never login yet");
    }
    opponent->loginType = PlayerData::LOGIN_DEVICE;
}

void UserData::resetOfflinePlayData() {
    offlineScore = 0;
    helper::LevelHelper::shared()->reset();
}

// Nothing is deducted locally. The balance changes only once a FreeChargeResponse has triggered a
// user info request and its reply arrives.
void UserData::requestIntoPractice() {
    msocket::SocketController::shared()->send(
        msocket::FreeChargeRequest::create(msocket::FreeChargeRequest::KIND_PRACTICE_FEE, 0));
}

// Flushed at once so the choice reaches the store now. Texts already cached stay in the previous
// language until PurgeLocalizedStringCache() is called.
void UserData::savePreferLangId(int id) {
    langId = id;
    auto& preferences = engine::UserDefault::shared();
    preferences.setIntegerForKey(global::PREF_LANG_ID.key, id);
    preferences.flush();
}

void UserData::resetLogin() {
    // Not flushed: the next flush of the store writes it.
    engine::UserDefault::shared().setIntegerForKey(global::PREF_LAST_LOGIN.key, PlayerData::LOGIN_NONE);
    // Tested before loginType is cleared below, since afterwards the social account could no
    // longer be recognized and its logout would be skipped.
    if (me->loginType == PlayerData::LOGIN_SOCIAL) {
        if (socialLogout) {
            socialLogout();
        } else {
            engine::log("UserData: no social-network logout installed");
        }
    }
    me->loginType = PlayerData::LOGIN_NONE;
    me->id = -1;
    gameId = -1;
    setResumeSecret({});
}

// Returns a copy made under the lock; a reference would let a socket thread read the text while
// the main thread replaces it.
std::string UserData::resumeSecret() const {
    std::lock_guard<std::mutex> lock(resumeSecretMutex);
    return resumeSecretText;
}

void UserData::setResumeSecret(std::string secret) {
    std::lock_guard<std::mutex> lock(resumeSecretMutex);
    resumeSecretText = std::move(secret);
}

// The message id is what justifies each static_cast below, so a new case must cast to the class
// that owns its CODE. Ids not listed are ignored.
void UserData::__receiveMsgResponse(msocket::IResponse* response) {
    if (!response) {
        return;
    }
    switch (response->msgId) {
    case msocket::LoginResponse::CODE:
        // Each login renews the secret; resumption of this session needs the new one.
        if (response->success) {
            setResumeSecret(static_cast<msocket::LoginResponse*>(response)->resumeSecret);
        }
        break;
    case msocket::ReconnectionResponse::CODE:
        if (response->success) {
            loggedIn = true;
        }
        break;
    case msocket::FreeChargeResponse::CODE:
    case msocket::IAPChargeResponse::CODE:
        // A reward or a purchase changed the balance: ask for the new one.
        msocket::SocketController::shared()->send(msocket::UserInfoRequest::create(me->id));
        break;
    case msocket::UserInfoResponse::CODE:
        // A failed reply keeps the last known values. Coin and level are each stored twice, here
        // and in me, and are written together so that readers of either copy agree.
        if (response->success) {
            const auto* info = static_cast<msocket::UserInfoResponse*>(response);
            coin = static_cast<int>(info->coin);
            me->coin = coin;
            level = info->level;
            me->level = level;
        }
        break;
    default:
        break;
    }
}

}  // namespace qozuser
