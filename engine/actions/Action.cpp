/*
 * Defaults for actions that override nothing: done at once, while stop clears target_ and keeps
 * originalTarget_.
 */
#include "engine/actions/Action.h"

namespace engine {

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

void Action::step(float) {}

bool Action::isDone() const {
    return true;
}

void Action::update(float) {}

void Action::stop() {
    target_ = nullptr;
}

}  // namespace engine
