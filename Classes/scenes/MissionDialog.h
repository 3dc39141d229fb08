// Before the day's mission: its target, time limit, fee and reward, from the offer the server
// made at login. The accept button runs the go callback (which asks the server to start the
// mission) and closes the dialog.
#pragma once

#include "base/widget/BaseDialog.h"

class MissionDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "missiondialog.csb";
    static constexpr float LINE_GAP = 5.f;

    // Autoreleased, or null when the layout is missing; filled from the player's mission offer.
    static MissionDialog* create();

    void setGoButtonCallback(std::function<void()> callback);
    void _initElement() override;

    engine::ui::Button* getAcceptButton() const { return _acceptButton; }

private:
    engine::ui::Button* _acceptButton = nullptr;
    std::function<void()> _goCallback;
};
