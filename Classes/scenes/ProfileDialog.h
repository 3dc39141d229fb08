// The local player's profile: avatar, social cover picture, name, level and coins, the wins and
// losses per game mode with a win rate (asked of the server each time the dialog is shown),
// the change-avatar button (device accounts only) and the log-out button back to the login
// screen.
#pragma once

#include "base/widget/BaseDialog.h"
#include "msocket/responses/StatisticResponse.h"

namespace engine {
class EventListenerCustom;
namespace ui {
class Layout;
class ListView;
}  // namespace ui
}  // namespace engine

class ProfileDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "profile.csb";
    static constexpr const char* ROW_LAYOUT = "statisrow.csb";
    static constexpr int RESPONSE_PRIORITY = 1;
    static constexpr float STATISTIC_DELAY = 0.4f;
    static constexpr float LOGOUT_SECONDS = 0.3f;
    static constexpr int CHANGE_AVATAR_Z_ORDER = 100;
    static constexpr size_t NAME_CHARACTERS = 16;

    static ProfileDialog* create();
    ~ProfileDialog() override;

    void _initElement() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // "3 wins, 1 loss" reads "75%"; no games read "0%".
    static std::string winRate(int wins, int losses);

    engine::ui::ListView* getStatisticList() const { return statisticList; }

private:
    void __showProfile();
    void __showCover();
    void __receiveProfile(engine::Ref* sender);
    void __receiveCover(engine::Ref* sender);
    void __receiveAvatarChangeEvent(engine::Ref* sender);
    void __receiveMsgResponse(engine::Ref* response);
    engine::ui::Layout* __createStatisRow();
    void __updateStatisRow(engine::ui::Layout* row, const msocket::StatisticResponse::Statistic& statistic);
    void __logout();

    engine::ui::ListView* statisticList = nullptr;
    engine::EventListenerCustom* responseListener = nullptr;
    engine::Node* _card = nullptr;
    engine::Node* _avatarHolder = nullptr;
    engine::Node* _avatar = nullptr;
    engine::Node* _changeAvatar = nullptr;
    engine::Node* _coverHolder = nullptr;
    engine::Node* _statusText = nullptr;
};
