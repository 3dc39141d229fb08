// Moves a loading bar's percent from where it is to a target percent over a duration.
#pragma once

#include "engine/actions/ActionInterval.h"

class LoadingTo : public engine::ActionInterval {
public:
    static LoadingTo* create(float duration, float targetPercent);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    LoadingTo* clone() const override;
    // Not supported: an assertion line in the log, and no action.
    LoadingTo* reverse() const override;

private:
    float target_ = 0.f;
    float start_ = 0.f;
};
