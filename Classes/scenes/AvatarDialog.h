// The twelve built-in avatars; a tap sends the choice to the server, and the dialog closes when
// the server has taken it (announcing "change.avatar.event"). The avatar in use is marked and
// cannot be chosen again.
#pragma once

#include "base/widget/BaseDialog.h"

namespace engine {
class EventListenerCustom;
}

class AvatarDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "avatar.csb";
    static constexpr int AVATARS = 12;
    static constexpr int RESPONSE_PRIORITY = 1;

    static AvatarDialog* create();
    ~AvatarDialog() override;

    void _initElement() override;
    void onEnter() override;
    void onExit() override;

    int getChosenAvatar() const { return chosenAvatar; }

private:
    void __receiveMsgResponse(engine::Ref* response);

    int chosenAvatar = 0;
    engine::EventListenerCustom* responseListener = nullptr;
};
