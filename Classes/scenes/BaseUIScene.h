// The root layer of the menu screens (home, ranking, invitations): a BaseScene that also marks
// the player logged in again after a reconnection, shows an incoming invitation and follows a
// quick-match reply into matchmaking.
#pragma once

#include "scenes/BaseScene.h"

class BaseUIScene : public BaseScene {
public:
    static constexpr float FINDING_CROSS_FADE_SECONDS = 0.2f;

    void resumeFromBackground() override;
    void pauseToBackground() override;
    void _receiveSocketConnected(engine::Ref* sender) override;
    void _receiveSocketReconnected(engine::Ref* sender) override;
    void _receiveMsgResponse(engine::Ref* response) override;
};
