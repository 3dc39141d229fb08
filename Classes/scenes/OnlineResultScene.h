// The screen after every duel: who won (banner), the local player's coin change and experience
// gain, chat, and the ways on: play again against the same opponent (ReadyRequest), find
// another opponent, go home, or share a won result. A plain layer that listens to the
// server's responses itself (chat, the opponent's ready or exit, the rematch's match, a cancel).
//
// The outcome is read from the player data the duel's end filled: each player's coin change,
// the local player's experience and stop flags.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "engine/scene/Layer.h"
#include "scenes/ScreenshotShare.h"

namespace engine {
class EventListenerCustom;
class Scene;
class Sprite;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

class PlayerWrapper;

class OnlineResultScene : public engine::Layer {
public:
    enum class Outcome { WIN, LOSE, DRAW };

    static constexpr char LAYOUT[] = "onlineresult.csb";
    static constexpr int RESPONSE_LISTENER_PRIORITY = 1;
    static constexpr float BUTTONS_AFTER = 4.0f;
    static constexpr int FLYING_COINS = 15;

    static engine::Scene* createScene();
    // The outcome from both coin changes: the larger change wins, equal ones draw.
    static Outcome outcomeOf(long myCoinChange, long opponentCoinChange);
    // "+N" for a gain, the amount with its sign otherwise, in the coin format ("+1.000", "-1,000").
    static std::string coinText(long change);
    // The banner frame of an outcome in a language.
    static const char* bannerFrame(Outcome outcome, int languageId);

    ~OnlineResultScene() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Runs on the socket's receiving thread.
    void __receiveMsgResponse(engine::Ref* response);
    void __lightingWinner();
    void __showCashFlow();

    Outcome getOutcome() const { return _outcome; }
    PlayerWrapper* getLeftPlayer() const { return _leftPlayer.get(); }
    PlayerWrapper* getRightPlayer() const { return _rightPlayer.get(); }
    engine::Sprite* getResultSprite() const { return _resultSprite; }
    engine::ui::Text* getCoinValue() const { return _coinValue; }
    engine::ui::Text* getExpValue() const { return _expValue; }
    engine::ui::Text* getStatusText() const { return _statusText; }
    engine::ui::Text* getWaitText() const { return _waitText; }
    engine::ui::Text* getBlockedText() const { return _blockedText; }
    engine::ui::Button* getContinueButton() const { return _continueButton; }
    engine::ui::Button* getFindOtherButton() const { return _findOtherButton; }
    engine::ui::Button* getBackButton() const { return _backButton; }
    engine::ui::Button* getShareButton() const { return _shareButton; }
    engine::Node* getWinnerLight() const { return _winnerLight; }

private:
    OnlineResultScene() = default;
    bool __build();
    void __layoutRewards();
    void __clickedBack();
    void __clickedContinue();
    void __clickedFindOther();
    void __clickedShare();
    void __openChat();
    void __showBlocked();
    void __showStatus(const std::string& text);
    void __showSharing(bool sharing);
    void __shareEnded(bool failed);
    bool __stopped() const;
    void __post(std::function<void()> work, engine::Ref* keep);

    std::unique_ptr<PlayerWrapper> _leftPlayer;
    std::unique_ptr<PlayerWrapper> _rightPlayer;
    engine::Node* _leftPlayerPanel = nullptr;
    engine::Node* _rightPlayerPanel = nullptr;
    engine::Sprite* _resultSprite = nullptr;
    engine::ui::Button* _backButton = nullptr;
    engine::ui::Button* _continueButton = nullptr;
    engine::ui::Button* _findOtherButton = nullptr;
    engine::ui::Button* _shareButton = nullptr;
    engine::ui::Button* _chatButton = nullptr;
    engine::Node* _rewardHolder = nullptr;
    engine::ui::Text* _coinTitle = nullptr;
    engine::ui::Text* _coinComma = nullptr;
    engine::ui::Text* _coinValue = nullptr;
    engine::Node* _coinIcon = nullptr;
    engine::ui::Text* _expTitle = nullptr;
    engine::ui::Text* _expComma = nullptr;
    engine::ui::Text* _expValue = nullptr;
    engine::Node* _expIcon = nullptr;
    engine::ui::Text* _statusText = nullptr;
    engine::ui::Text* _blockedText = nullptr;
    engine::ui::Text* _waitText = nullptr;
    engine::Node* _shareInfo = nullptr;
    engine::Node* _appName = nullptr;
    engine::Node* _panel = nullptr;
    engine::Node* _dialogLayer = nullptr;
    engine::Node* _winnerLight = nullptr;
    engine::EventListenerCustom* _responseListener = nullptr;
    ScreenshotShare _share;
    Outcome _outcome = Outcome::DRAW;
    bool _leaving = false;
    std::mt19937 _random{std::random_device{}()};
};
