// A scripted duel without a server, for the first-time guide of the online mode: it starts,
// shows one localized question when the screen's "ready" banner ends, and ignores taps and chat.
#pragma once

#include "controllers/OnlineController.h"

class TutorialOnlineController : public OnlineController {
public:
    // Also names the scripted opponent "Player2".
    static TutorialOnlineController* create();

    void setScene(OnlinePlayScene* scene) override;
    void excuteShowQuestion() override;
    void excuteShowGameOver() override;
    void excuteWhenTransitionDone() override;

protected:
    TutorialOnlineController() = default;
};
