// Counts a text label from the number it shows to a target number over a duration.
#pragma once

#include "engine/actions/ActionInterval.h"

class ScoreAction : public engine::ActionInterval {
public:
    static ScoreAction* create(float duration, int target);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    // A count cannot be copied or run backwards.
    ScoreAction* clone() const override { return nullptr; }
    ScoreAction* reverse() const override { return nullptr; }

    int getLastShownValue() const { return lastShown_; }

private:
    int target_ = 0;
    int start_ = 0;
    // Any two points the server sends (down to -2^31) differ by more than an int holds.
    long long delta_ = 0;
    int lastShown_ = 0;
};
