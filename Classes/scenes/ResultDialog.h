// The end of a practice game: the score counted up, the high score kept in the preferences
// ("highscore"), and three ways on: home, a paid replay, or sharing the result.
//
// The replay asks the server to take the fee and starts only when the server has taken it; a
// refusal shows the not-enough-coins notice and the game stays over.
#pragma once

#include <atomic>

#include "scenes/OfflineResultLayer.h"

namespace engine::ui {
class TextBMFont;
}

class ResultDialog : public OfflineResultLayer {
public:
    static constexpr const char* LAYOUT = "offlineresult.csb";

    // Autoreleased, or null when the layout is missing.
    static ResultDialog* create();
    ~ResultDialog() override;

    void show(OfflinePlayScene* scene);

    engine::ui::Button* getContinueButton() const { return _continueButton; }
    engine::ui::TextBMFont* getScoreLabel() const { return _scoreLabel; }
    engine::ui::Text* getHighscoreText() const { return _highscoreText; }
    engine::ui::Text* getNoCoinsText() const { return _noCoinsText; }
    bool isNewRecord() const { return _newRecord; }

protected:
    int analyticsScore() const override;
    const char* analyticsCategory() const override;

private:
    ResultDialog() = default;
    bool __build();
    void __continue();
    void __receiveResponse(engine::Ref* response);
    void __chargeAnswered(bool taken);
    void __showNoCoins();
    void __stopListening();

    engine::ui::Button* _continueButton = nullptr;
    engine::ui::TextBMFont* _scoreLabel = nullptr;
    engine::Node* _scoreBackground = nullptr;
    engine::ui::Text* _highscoreText = nullptr;
    engine::ui::Text* _noCoinsText = nullptr;
    engine::EventListenerCustom* _responseListener = nullptr;
    std::atomic<bool> _chargePending{false};
    bool _newRecord = false;
};
