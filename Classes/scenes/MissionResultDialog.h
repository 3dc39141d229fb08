// The end of the day's mission: complete or failed as the server judged it, then home or share.
#pragma once

#include "scenes/OfflineResultLayer.h"

class MissionResultDialog : public OfflineResultLayer {
public:
    static constexpr const char* LAYOUT = "missionresultdialog.csb";

    // Autoreleased, or null when the layout is missing.
    static MissionResultDialog* create();

    // The server's verdict; the second argument is kept for callers that pass a score.
    void setup(bool won, long);
    void show(OfflinePlayScene* scene);

    engine::ui::Text* getMessageText() const { return _messageText; }
    engine::ui::Text* getRewardText() const { return _rewardText; }
    bool isWon() const { return _won; }

protected:
    int analyticsScore() const override;
    const char* analyticsCategory() const override;

private:
    MissionResultDialog() = default;
    bool __build();

    engine::ui::Text* _messageText = nullptr;
    engine::ui::Text* _rewardText = nullptr;  // the coins a won mission paid
    bool _won = false;
};
