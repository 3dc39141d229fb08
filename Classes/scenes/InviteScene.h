// The invitation screen: the social network's friends who can be invited, 50 rows at a time,
// all selected at first; the player picks some and invites them, the invited friends leave the
// list and their names go to the game server, whose reply grants the reward (shown in a
// dialog). A second tab lists the players online that the server offers; tapping one sends them
// a duel invitation, and their acceptance opens matchmaking. A back button returns home.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "scenes/BaseUIScene.h"

namespace msocket {
class OnlinePlayerData;
}

namespace engine {
class EventListenerCustom;
class Sprite;
namespace ui {
class Button;
class ListView;
class Text;
class Widget;
}  // namespace ui
}  // namespace engine

class InviteScene : public BaseUIScene {
public:
    static constexpr char LAYOUT[] = "invite.csb";
    static constexpr char ROW_LAYOUT[] = "inviterow.csb";
    static constexpr char LOADING_ROW_LAYOUT[] = "inviteloadingrow.csb";
    static constexpr char SELECTED[] = "invite/select_moichoi.png";
    static constexpr char UNSELECTED[] = "invite/unselect.png";
    static constexpr char CHALLENGE[] = "invite/challenge.png";  // a player online not yet invited
    static constexpr int PAGE = 50;
    static constexpr float TURN_SECONDS = 8.f;
    static constexpr float BACK_SLIDE = 0.3f;

    static engine::Scene* createScene();
    ~InviteScene() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void _receiveMsgResponse(engine::Ref* response) override;

    // The counter as shown ("12/50"), for tests.
    int shownRows() const;
    int selectedRows() const;
    // Whether the players-online tab is showing.
    bool isOnlineTab() const { return _onlineTab; }
    const std::vector<msocket::OnlinePlayerData*>& getChallengePlayers() const { return challengePlayers; }

    // A localized text with its first integer conversion (%d, %ld, %i) replaced by `value`;
    // other conversions stay as written, so a damaged text cannot misread memory.
    static std::string formatNumber(const std::string& format, long value);
    // At most `maxCharacters` UTF-8 characters of a name, then "…" when it was longer.
    static std::string shortName(const std::string& name, size_t maxCharacters);

private:
    bool init() override;
    void __fillList();
    void __addPage();
    void __updateCounter();
    void __updateInviteButton();
    void __toggleRow(engine::ui::Widget* row);
    void __selectAll();
    void __invite();
    void __invitationsSent();
    void __placeLoadingRow();
    void __receiveDownloaded(const std::string& path);
    void __showInviteTab();
    void __showOnlineTab();
    void __showTabs();
    void __showChallengePlayers();
    void __challenge(engine::ui::Widget* row);
    void __challengeDeclined();
    void __setHeader(const std::string& text, bool hint);
    void __receivePlayerPhoto(engine::Ref* notificationObject);

    engine::ui::Button* _backButton = nullptr;
    engine::ui::Button* _inviteButton = nullptr;
    engine::ui::Button* _inviteTabButton = nullptr;
    engine::ui::Button* _selectAllButton = nullptr;
    engine::ui::Button* _onlineTabButton = nullptr;
    engine::ui::Text* _counterText = nullptr;
    engine::ui::Text* _headerText = nullptr;
    engine::ui::ListView* _listView = nullptr;
    engine::Node* _loadingIcon = nullptr;
    engine::ui::Widget* _rowModel = nullptr;
    engine::ui::Widget* _loadingRow = nullptr;
    std::unordered_map<std::string, engine::ui::Widget*> avatarRows;
    std::vector<engine::EventListenerCustom*> _listeners;
    engine::EventListenerCustom* _listLoadedListener = nullptr;
    int _nextRowNumber = 0;
    // Players of the last players-online reply, each retained.
    std::vector<msocket::OnlinePlayerData*> challengePlayers;
    bool _onlineTab = false;
    // The header as the layout places it (the players-online tab widens it).
    float _headerFontSize = 0;
    engine::Size _headerArea;
    engine::Vec2 _headerPosition;
    // What the select-all button shows (its node keeps the name "selectbtn" so that it can be
    // tapped by name; a picture name holds a "/", which a node path cannot).
    bool _allSelected = false;
    // Invitation reward claims sent and not yet answered, and what their replies granted so far.
    int _claimsAwaited = 0;
    long _claimedCoins = 0;
};
