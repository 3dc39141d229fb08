// Asks whether the player really leaves the running offline game. "yesbtn" runs the callback
// (which leaves the screen; the dialog stays until then), "nobtn" and the close button close it.
#pragma once

#include "base/widget/BaseDialog.h"

class GiveUpConfirmDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "giveupconfirm.csb";

    // Autoreleased, or null when the layout is missing.
    static GiveUpConfirmDialog* create();

    void setContent(const std::string& text);
    void setCallback(std::function<void()> callback);
    void _initElement() override;

    engine::ui::Text* getContentText() const { return _contentText; }
    engine::ui::Button* getYesButton() const { return _yesButton; }
    engine::ui::Button* getNoButton() const { return _noButton; }

private:
    engine::ui::Text* _contentText = nullptr;
    engine::ui::Button* _yesButton = nullptr;
    engine::ui::Button* _noButton = nullptr;
    std::function<void()> _callback;
};
