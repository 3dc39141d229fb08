// The guide dialog of the home screen's help button: replays a first-run guide on request. The
// home-screen choice lays a new home guide over the home screen (whatever "help_user" says);
// practice opens a practice game with its guide; the duel choice opens matchmaking with its
// guide. The practice game it opens takes no fee: it is the guide's game, so a player short of
// coins can still learn practice, and practice itself earns nothing from the server.
#pragma once

#include "base/widget/BaseDialog.h"

class GuideDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "guidedialog.csb";
    static constexpr float PRACTICE_FADE_SECONDS = 0.3f;
    static constexpr float FINDING_SLIDE_SECONDS = 0.3f;
    // The home guide's place among the home screen's children (above its panel, below its dialogs).
    static constexpr int HOME_GUIDE_Z_ORDER = 100;

    // Autoreleased, or null when the layout is missing.
    static GuideDialog* create();

    // The home screen the home-screen choice lays its guide over.
    void setScene(engine::Node* home) { _home = home; }
    void _initElement() override;

    engine::ui::Button* getHomeButton() const { return _homeButton; }
    engine::ui::Button* getPracticeButton() const { return _practiceButton; }
    engine::ui::Button* getChallengeButton() const { return _challengeButton; }

private:
    void __onHome();
    void __onPractice();
    void __onChallenge();

    engine::Node* _home = nullptr;
    engine::ui::Button* _homeButton = nullptr;
    engine::ui::Button* _practiceButton = nullptr;
    engine::ui::Button* _challengeButton = nullptr;
};
