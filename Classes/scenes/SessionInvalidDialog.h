// Tells the player that the server ended the session; its button logs out and returns to the
// login screen.
#pragma once

#include "scenes/ConnectionDialog.h"

class SessionInvalidDialog : public ConnectionDialog {
public:
    static constexpr const char* LAYOUT = "sessioninvalid.csb";
    static constexpr float RETURN_FADE_SECONDS = 0.5f;

    // Autoreleased.
    static SessionInvalidDialog* create();

private:
    SessionInvalidDialog();
    void __onButtonTapped() override;
};
