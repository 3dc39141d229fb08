// The settings window: switches for the music, the sound effects and the vibration (kept in the
// preferences), and the language button that opens the language list above it. Picking another
// language installs its content when it is missing (a failed download keeps the language the
// player had), stores it and restarts the start screen in its language-change mode.
#pragma once

#include "base/widget/BaseDialog.h"

namespace engine {
class EventListenerCustom;
namespace ui {
class Button;
}
}  // namespace engine

class SettingDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "setting.csb";
    static constexpr const char* SWITCH_ON = "btn_on.png";
    static constexpr const char* SWITCH_OFF = "btn_off.png";
    static constexpr float DIM_SECONDS = 0.2f;
    // The grey the window is tinted to under the language list.
    static constexpr uint8_t DIMMED_SHADE = 120;
    static constexpr float LANGUAGE_FADE_SECONDS = 0.5f;

    static SettingDialog* create();

    void _initElement() override;

private:
    void __showSwitch(engine::ui::Button* button, bool on);
    void __toggleVibration();
    void __openLanguages();
    // Installs the language's content when it is missing, then restarts the start screen in it.
    void __changeLanguage(int id);
    void __restartIn(int id);
    void __stopInstallListeners();

    engine::ui::Button* _music = nullptr;
    engine::ui::Button* _sound = nullptr;
    engine::ui::Button* _vibration = nullptr;
    engine::ui::Button* _language = nullptr;
    bool _installing = false;
    engine::EventListenerCustom* _installDone = nullptr;
    engine::EventListenerCustom* _installFailed = nullptr;
};
