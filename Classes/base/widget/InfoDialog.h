// A message with one confirm button. Its hidden callback belongs to the confirm button: the
// close button and the background close the dialog without running it.
#pragma once

#include "base/widget/BaseDialog.h"

class InfoDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "infodialog.csb";
    static constexpr const char* LONG_LAYOUT = "longinfodialog.csb";

    // Autoreleased; the long layout has room for a longer text.
    static InfoDialog* create(bool longContent);

    void setContent(const std::string& text);
    void setConfirmTitle(const std::string& text);
    void setHiddenCallback(const std::function<void()>& callback) override;
    void _initElement() override;

    engine::ui::Text* getContentText() const { return _contentText; }
    engine::ui::Button* getConfirmButton() const { return _confirmButton; }

private:
    bool _longContent = false;
    engine::ui::Text* _contentText = nullptr;
    engine::ui::Button* _confirmButton = nullptr;
    std::function<void()> _confirmCallback;
};
