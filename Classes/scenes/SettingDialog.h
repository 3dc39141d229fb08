// The settings window: switches for the music, the sound effects and the vibration (kept in the
// preferences), and the language button that opens the language list above it. Picking another
// language stores it and restarts the start screen in its language-change mode.
#pragma once

#include "base/widget/BaseDialog.h"

namespace engine::ui {
class Button;
}

class SettingDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "setting.csb";
    static constexpr const char* SWITCH_ON = "btn_on.png";
    static constexpr const char* SWITCH_OFF = "btn_off.png";
    static constexpr float DIM_SECONDS = 0.2f;
    static constexpr uint8_t DIMMED_OPACITY = 100;
    static constexpr float LANGUAGE_FADE_SECONDS = 0.5f;

    static SettingDialog* create();

    void _initElement() override;

private:
    void __showSwitch(engine::ui::Button* button, bool on);
    void __toggleVibration();
    void __openLanguages();

    engine::ui::Button* _music = nullptr;
    engine::ui::Button* _sound = nullptr;
    engine::ui::Button* _vibration = nullptr;
    engine::ui::Button* _language = nullptr;
};
