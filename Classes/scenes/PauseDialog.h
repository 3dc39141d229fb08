// Shown over a practice game that went to the background: the score so far and a button that
// takes the game up again (OfflinePlayScene::resumeGame).
#pragma once

#include "engine/scene/Layer.h"

namespace engine::ui {
class Button;
class TextBMFont;
}  // namespace engine::ui

class OfflinePlayScene;

class PauseDialog : public engine::Layer {
public:
    static constexpr const char* LAYOUT = "offlinepause.csb";
    static constexpr int Z_ORDER = 900;

    // Autoreleased, or null when the layout is missing.
    static PauseDialog* create();
    void show(OfflinePlayScene* scene);

    engine::ui::Button* getResumeButton() const { return _resumeButton; }

private:
    bool __build();

    engine::Node* _background = nullptr;
    engine::ui::TextBMFont* _scoreLabel = nullptr;
    engine::ui::Button* _resumeButton = nullptr;
    OfflinePlayScene* _scene = nullptr;
};
