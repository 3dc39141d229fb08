// Matchmaking: asks the server for an opponent, shows the search (lights, ring, seconds), and
// when the match comes shows both players' cards, flies coins from both avatars into the pot,
// counts the pot up and opens the duel screen. Connection trouble shows inside the screen.
// It also rejoins a duel still running on the server after a reconnection.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scenes/BaseScene.h"

namespace engine {
class Scene;
class Sprite;
namespace ui {
class Button;
class ImageView;
class Text;
class TextBMFont;
}  // namespace ui
}  // namespace engine

namespace msocket {
class FindingResponse;
class IResponse;
}  // namespace msocket

class FindingScene : public BaseScene {
public:
    // The six widgets of one player's card.
    struct PlayerInfo {
        engine::ui::Text* name = nullptr;
        engine::ui::Text* coinTitle = nullptr;
        engine::ui::Text* coinValue = nullptr;
        engine::ui::Text* levelTitle = nullptr;
        engine::ui::Text* levelValue = nullptr;
        engine::Node* group = nullptr;
    };

    static constexpr int SCREEN_TAG = 0;
    static constexpr int LIGHT_COUNT = 8;

    // A scene container holding the screen (tag 0).
    static engine::Scene* createScene();
    // A coin amount with a dot between groups of three digits: 1234567 → "1.234.567".
    static std::string formatCoin(long coins);
    // Writes a match into the player data: the game ids, stake, question count, the point bars'
    // scale and the opponent (whoever of the two is not the local player).
    static void storeMatch(const msocket::FindingResponse& match);

    ~FindingScene() override;

    void initFastPlayData(msocket::FindingResponse* response);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Used by the matchmaking guide.
    void __startFinding();
    void __restartFinding();
    void __requestFinding();
    // The found-match display (cards, coin flight, pot) of the match in the player data; the
    // guide stages one with it.
    void __showFinded();

    // The connection hooks: trouble shows inside the screen (warning, retry), not in a dialog.
    // They run on the dispatching thread and hand their work to the main thread.
    void _receiveNetworkConnected(engine::Ref* sender) override;
    void _receiveNetworkDisconnected(engine::Ref* sender) override;
    void _receiveSocketConnecting(engine::Ref* sender) override;
    void _receiveSocketConnectFailed(engine::Ref* sender) override;
    void _receiveSocketReconnected(engine::Ref* sender) override;
    void _receiveSocketDisconnected(engine::Ref* sender) override;
    // Runs on the socket's receiving thread; the base scene's handling (an invalid session)
    // comes first.
    void _receiveMsgResponse(engine::Ref* response) override;

    bool isFound() const { return _found; }
    bool isTutorial() const { return _tutorial; }
    int getSeconds() const { return _seconds; }
    engine::ui::Button* getBackButton() const { return _backButton; }
    engine::ui::Button* getRetryButton() const { return _retryButton; }
    engine::Node* getWarningNode() const { return _warningNode; }
    engine::ui::Text* getWarningText() const { return _warningText; }
    engine::ui::TextBMFont* getPotLabel() const { return _potLabel; }
    engine::ui::Text* getTitleText() const { return _titleText; }
    const PlayerInfo& getOpponentInfo() const { return _opponentInfo; }
    const PlayerInfo& getMyInfo() const { return _myInfo; }
    engine::Node* getOpponentAvatar() const { return _opponentAvatar; }

private:
    FindingScene() = default;
    bool __build();

    void __timerTxtTick(float dt);
    void __excuteFindingResponse(msocket::FindingResponse* response);
    void __showPlayerInfo();
    void __flyLeftCoin(float delay, bool twinkle);
    void __flyRightCoin(float delay, bool twinkle);
    void __flyCoin(float delay, bool twinkle, bool left);
    void __startIncreaseCoin();
    void __increaseCoinTicked(float dt);
    void __nextScene(float dt);
    void __giveUp(const char* warningKey);
    void __clickedBack();
    void __clickedRetry();
    void __onNetworkEvent(const char* payload);
    void __postToMainThread(std::function<void()> work);
    float __draw();

    PlayerInfo _myInfo;
    PlayerInfo _opponentInfo;
    engine::ui::Button* _backButton = nullptr;
    engine::Node* _myFrame = nullptr;
    engine::Node* _opponentFrame = nullptr;
    engine::Node* _myAvatar = nullptr;
    engine::Node* _opponentAvatar = nullptr;
    engine::Node* _searchRing = nullptr;
    engine::ui::TextBMFont* _secondsLabel = nullptr;
    engine::Node* _potPanel = nullptr;
    engine::ui::TextBMFont* _potLabel = nullptr;
    engine::Node* _warningNode = nullptr;
    engine::ui::Text* _warningText = nullptr;
    engine::ui::Button* _retryButton = nullptr;
    engine::ui::Text* _titleText = nullptr;
    std::vector<engine::Node*> _lights;  // retained
    std::vector<int> _lightPositions;

    int _seconds = 0;
    int _coinStep = 0;
    int _coinIncrement = 0;
    int _coinSteps = 0;
    std::atomic<bool> _tutorial{false};  // read by the response handler
    std::atomic<bool> _found{false};
    bool _fastPlay = false;

    std::mt19937 random{std::random_device{}()};
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
