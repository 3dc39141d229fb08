// A Bézier flight to absolute points that turns the node to face the way it moves.
#pragma once

#include "engine/actions/ActionInterval.h"

class AutoRotateBezierTo : public engine::BezierTo {
public:
    static AutoRotateBezierTo* create(float duration, const engine::BezierConfig& config);

    void update(float t) override;
    AutoRotateBezierTo* clone() const override;
};
