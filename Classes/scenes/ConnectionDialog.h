// What the network warning and the session-invalid dialogs share: a layout with the background
// "toplo", the panel "dialo", a title, a message and the one button "reconnectbtn" (a tint
// button), each text a localized key.
#pragma once

#include "base/widget/BaseDialog.h"

class ConnectionDialog : public BaseDialog {
public:
    engine::ui::Button* getReconnectButton() const { return _reconnectButton; }

protected:
    struct Texts {
        const char* layout;
        const char* titleKey;
        const char* contentKey;
        const char* buttonKey;
    };
    explicit ConnectionDialog(Texts texts) : _texts(texts) {}

    void _initElement() override;
    virtual void __onButtonTapped() = 0;

    engine::ui::Button* _reconnectButton = nullptr;

private:
    Texts _texts;
};
