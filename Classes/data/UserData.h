// The process-wide record of the local player: login state, profile, coins and level, the
// mission offer, the offline score, the current game ids, the chosen language and tutorial
// flags, plus the current opponent. Filled from the login reply and kept up to date by later
// replies, which arrive on the socket's receiving thread; screens read the plain fields on the
// main thread and may see an update one frame late.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "data/MissionInfo.h"
#include "data/PlayerData.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"

namespace engine {
class EventListenerCustom;
}
namespace msocket {
class IResponse;
}

namespace qozuser {

class UserData : public engine::Ref {
public:
    // Prefixed to every analytics screen and event name.
    static constexpr char DEVICE_TYPE[] = "Android_";
    static constexpr char EMOTICON_FILE[] = "emoticon.plist";
    // Priority of the "n.response" listener: after the online controller (1).
    static constexpr int RESPONSE_LISTENER_PRIORITY = 2;

    // Created on first use, never destroyed.
    static UserData* shared();

    UserData();
    ~UserData() override;

    // Once at launch, before any socket traffic: listens to "n.response" and reads the
    // chosen language.
    void initialize();
    // After a social-network login and when the start screen loads: the stored account.
    void setup();
    void resetOfflinePlayData();
    // The fee for continuing an offline practice game.
    void requestIntoPractice();
    void savePreferLangId(int id);
    void resetLogin();

    // The social-network component installs its logout here; resetLogin calls it for a
    // social-network account.
    void setSocialLogout(std::function<void()> logout) { socialLogout = std::move(logout); }

    std::string mobileInfo;
    int platformCode = 0;
    int offlineScore = 0;
    int pointBarMax = 1000;
    // Also cleared by the socket controller's closing, from its I/O threads.
    std::atomic<bool> loggedIn{false};
    int rewardLikeOffered = 0;
    int rewardLikeCoin = 0;
    int rewardShareOffered = 0;
    int rewardShareCoin = 0;
    int rewardVideoOffered = 0;
    int rewardVideoCoin = 0;
    int level = 0;
    int coin = 0;
    int practiceFee = 0;
    int gameId = -1;
    MissionInfo* mission;
    int reconnectGameId = 0;
    // The opponent left the duel's result room after the duel's end had arrived but before the
    // result screen was up; that screen says so when it opens. Main thread only.
    bool opponentLeftAfterEnd = false;
    int matchQuestionCount = 0;
    // A duel's question count as the server sends it, held to 0..MAX_MATCH_QUESTIONS, and the
    // most points such a duel gives (10 a question), which the point bars are drawn against.
    static constexpr int MAX_MATCH_QUESTIONS = 1000;
    static int matchQuestionsFrom(int questionCount);
    static float maxPointsFor(int questionCount);
    int stake = 1000;
    int findingWaitSeconds = 0;
    float matchMaxPoints = 0;
    engine::ValueVector emoticonNames;
    std::unordered_map<std::string, std::string> emoticonFiles;
    PlayerData* me;
    PlayerData* opponent;
    bool forceFindingTutorial = false;
    bool forceOfflineTutorial = false;
    int langId = -1;

    // The resumption secret of the last login (the login reply's trailing field), which the
    // socket controller's ReconnectionRequest sends back. Kept in memory only, never logged;
    // written on the main thread, read on the socket's threads.
    std::string resumeSecret() const;
    void setResumeSecret(std::string secret);

    // The picture of the emoticon at position index (from 0): "01.png" ... "09.png", "10.png".
    static std::string emoticonPictureName(size_t index);
    // Rebuilds the emoticon list and map from a property-list array of codes.
    void loadEmoticons(const engine::ValueVector& codes);

private:
    // Runs on the main thread: the listener retains the response and posts this.
    void __receiveMsgResponse(msocket::IResponse* response);

    engine::EventListenerCustom* responseListener = nullptr;
    mutable std::mutex resumeSecretMutex;
    std::string resumeSecretText;
    std::function<void()> socialLogout;
};

}  // namespace qozuser
