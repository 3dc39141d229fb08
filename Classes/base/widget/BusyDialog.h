// The program's please-wait overlay: one instance for the whole run. While it is shown it is
// drawn above every scene and the running scene gets no touches; the caller that shows it
// hides it (it has no time-out of its own). Showing it again while shown only changes the text.
#pragma once

#include "engine/scene/Layer.h"

#include <string>

namespace engine::ui {
class Text;
}

class BusyDialog : public engine::Layer {
public:
    static constexpr const char* LAYOUT = "loading.csb";

    static BusyDialog* shared();
    static void show(const std::string& text);
    static void hide();

    bool init() override;
    bool isShown() const { return _shown; }
    engine::ui::Text* getText() const { return _text; }
    engine::Node* getBackground() const { return _background; }

private:
    BusyDialog() = default;
    void showWith(const std::string& text);
    void hideNow();

    engine::Node* _background = nullptr;
    engine::ui::Text* _text = nullptr;
    engine::Node* _iconGroup = nullptr;
    engine::Node* _largeIcon = nullptr;
    engine::Node* _smallIcon = nullptr;
    bool _shown = false;
};
