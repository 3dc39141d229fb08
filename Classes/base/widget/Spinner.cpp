#include "base/widget/Spinner.h"

#include "engine/actions/ActionInterval.h"
#include "engine/scene/Node.h"

namespace spinner {

void restart(engine::Node* largeIcon, engine::Node* smallIcon) {
    if (smallIcon != nullptr) {
        smallIcon->stopAllActions();
        smallIcon->runAction(engine::RepeatForever::create(engine::RotateBy::create(TURN_SECONDS, -360.f)));
    }
    if (largeIcon != nullptr) {
        largeIcon->stopAllActions();
        largeIcon->runAction(engine::RepeatForever::create(engine::RotateBy::create(TURN_SECONDS, 360.f)));
    }
}

}  // namespace spinner
