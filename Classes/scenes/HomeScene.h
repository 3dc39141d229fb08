// The main menu: the player's name, avatar, level and coins, and the ways into the game
// (challenge, practice, the day's mission, the leaderboard, invitations, the like/share and
// video rewards, the coin shop, profile, settings, guide, developer information, news). It turns
// the server's coin grants into messages and ends the game on a second back press within 0.3 s.
// Screens and dialogs that other parts of the game bring are opened through the ScreenRouter;
// until they exist their buttons only log.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "scenes/BaseUIScene.h"

namespace engine {
class Scene;
class EventListenerKeyboard;
namespace ui {
class Button;
class Text;
class Widget;
}  // namespace ui
}  // namespace engine

class InfoDialog;

class HomeScene : public BaseUIScene {
public:
    static constexpr const char* LAYOUT = "home.csb";
    static constexpr const char* VIDEO_LOADING_LAYOUT = "videoload.csb";
    static constexpr const char* WARNING_EFFECT = "star_light_explore.plist";

    static constexpr int CHALLENGE_MIN_COINS = 1000;
    static constexpr float FORWARD_SECONDS = 0.3f;
    static constexpr float PRACTICE_FADE_SECONDS = 0.3f;
    static constexpr float MISSION_FADE_SECONDS = 0.5f;
    static constexpr float EXIT_WINDOW_SECONDS = 0.3f;
    static constexpr float WARNING_FADE_IN = 0.5f;
    static constexpr float WARNING_RISE_SECONDS = 1.2f;
    static constexpr float WARNING_FADE_OUT = 0.8f;
    // A warning stays up long enough to be read: this long per character, within the bounds.
    static constexpr float WARNING_READ_SECONDS_PER_CHARACTER = 0.06f;
    static constexpr float WARNING_READ_SECONDS_LEAST = 1.5f;
    static constexpr float WARNING_READ_SECONDS_MOST = 5.f;
    static constexpr float WARNING_RISE = 30.f;
    static constexpr float VIDEO_OVERLAY_FADE = 0.3f;
    static constexpr float ICON_FRAME_SECONDS = 0.15f;
    static constexpr int ICON_FRAMES = 6;
    static constexpr float ICON_SCALE = 0.8f;
    static constexpr float AVATAR_SCALE_DEVICE = 1.13f;
    static constexpr float AVATAR_SCALE_SOCIAL = 0.8f;

    // Reward kinds the screen waits for.
    static constexpr int REWARD_NONE = 0;
    static constexpr int REWARD_LIKE = 2;
    static constexpr int REWARD_SHARE = 3;
    static constexpr int REWARD_VIDEO = 4;
    // FreeChargeRequest kinds.
    static constexpr int CHARGE_LIKE = 2;
    static constexpr int CHARGE_SHARE = 3;
    static constexpr int CHARGE_VIDEO = 4;
    static constexpr int CHARGE_PRACTICE_FEE = 5;

    // The news and more-games pages: the content service's address and "/tesvo/html/news.php",
    // "/tesvo/html/ads.php" (set when a home screen is created).
    static std::string news_link;
    static std::string ads_link;
    // The fan page the like reward opens (QUORVANTA_FAN_PAGE, a setting).
    // The fan page: the setting when one was given, else QUORVANTA_FAN_PAGE, else the game's
    // page on the configured social network.
    static std::string fanPageLink();
    static void setFanPageLink(const std::string& link);
    static constexpr const char* FAN_PAGE_PATH = "/quorvanta";

    // A new scene named "Home" holding a new home screen.
    static engine::Scene* createScene();

    ~HomeScene() override;
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    void showProfilePicture();
    void receiveProfile(engine::Ref* sender);
    void showCoverImageIfNeed();
    void receiveCover(engine::Ref* sender);
    void showWebView(const std::string& url, const std::string& title);

    void _receiveMsgResponse(engine::Ref* response) override;
    void _receiveSocketDisconnected(engine::Ref* sender) override;

    int pendingReward() const { return _pendingReward; }
    bool isExitArmed() const { return _exitArmed; }

private:
    void __findNodes(engine::Node* panel);
    void __setCaptions();
    void __fillMission();
    void __showShareOffer();
    void __wireButtons();
    void __onButton(const std::string& name);
    void __onBackKey();
    void __showWarning(engine::Vec2 position, float rise, std::string text);
    void __showVideoLoading(bool show);
    void __showInfoDialog(const std::string& text);
    void __animateExpIcon();
    void __animateCoinIcon();
    void __animateIcon(engine::Node* icon, const char* prefix, const char* key);
    void __exitAppConditionExpire(float);
    void __receiveAdmobInterstitialDidLoaded(engine::Ref*);
    void __receiveAdmobInterstitialDidFailLoad(engine::Ref*);
    void __receiveAdmobInterstitialDidOpen(engine::Ref*);
    void __receiveAdmobInterstitialDidClosed(engine::Ref*);
    void __receiveAvatarChangeEvent(engine::Ref*);
    void __receiveFreeCharge(engine::Ref* response);
    void __shareClaimSettled();
    void __claimRewardsAfterReconnection();
    void __startLikeFlow();
    void __startShareFlow();
    void __openScreen(const char* screen);
    void __openDialog(const char* dialog);
    // Where a button's warning appears: beside the button, half its width to the left or right.
    engine::Vec2 __warningPlace(engine::Node* button, bool toTheLeft) const;

    // Layout nodes, found once at creation.
    engine::Node* _panel = nullptr;
    std::vector<engine::ui::Button*> _menuButtons;  // the seven menu buttons, retained
    engine::ui::Button* _challenge = nullptr;
    engine::ui::Button* _practice = nullptr;
    engine::ui::Button* _mission = nullptr;
    engine::ui::Button* _ranking = nullptr;
    engine::ui::Button* _invite = nullptr;
    engine::ui::Button* _share = nullptr;
    engine::ui::Button* _video = nullptr;
    engine::ui::Text* _shareCaption = nullptr;
    engine::ui::Text* _shareAmount = nullptr;
    engine::Node* _shareCoin = nullptr;
    engine::ui::Text* _videoAmount = nullptr;
    engine::ui::Text* _highscore = nullptr;
    engine::ui::Text* _missionTarget = nullptr;
    engine::ui::Text* _missionTitle = nullptr;
    engine::Node* _missionCoin = nullptr;
    engine::ui::Text* _missionTime = nullptr;
    engine::ui::Widget* _warning = nullptr;
    engine::ui::Text* _warningText = nullptr;
    engine::ui::Text* _name = nullptr;
    engine::ui::Text* _level = nullptr;
    engine::ui::Text* _coins = nullptr;
    engine::ui::Button* _profile = nullptr;
    engine::Node* _socialBadge = nullptr;
    engine::ui::Button* _coinShop = nullptr;
    engine::Node* _coinIcon = nullptr;
    engine::Node* _expIcon = nullptr;
    engine::Node* _coverFrame = nullptr;
    engine::Node* _avatar = nullptr;

    engine::Node* _videoOverlay = nullptr;
    InfoDialog* _infoDialog = nullptr;
    engine::EventListenerKeyboard* _backKeyListener = nullptr;
    std::atomic<bool> _exitArmed{false};
    std::atomic<int> _pendingReward{REWARD_NONE};
    std::atomic<bool> _practiceFeePending{false};
    std::atomic<bool> _videoWatched{false};
};
