#include "base/action/ScoreAction.h"

#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The label's text, or null when the node is neither text kind.
const std::string* labelText(engine::Node* node) {
    // The pointer leads to the label's own string, so read it before the text is changed.
    if (auto* bmf = dynamic_cast<engine::ui::TextBMFont*>(node)) return &bmf->getString();
    if (auto* text = dynamic_cast<engine::ui::Text*>(node)) return &text->getString();
    return nullptr;
}

void setLabelText(engine::Node* node, const std::string& value) {
    if (auto* bmf = dynamic_cast<engine::ui::TextBMFont*>(node))
        bmf->setString(value);
    else if (auto* text = dynamic_cast<engine::ui::Text*>(node))
        text->setString(value);
}

}  // namespace

ScoreAction* ScoreAction::create(float duration, int target) {
    auto* action = new ScoreAction();
    action->initWithDuration(duration);
    action->target_ = target;
    action->autorelease();
    return action;
}

void ScoreAction::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    const std::string* text = labelText(target);
    // Leading digits count; a text without them reads as 0, one beyond an int as its nearest end.
    const long long shown = text != nullptr ? std::strtoll(text->c_str(), nullptr, 10) : 0;
    start_ = static_cast<int>(std::clamp<long long>(shown, INT_MIN, INT_MAX));
    delta_ = static_cast<long long>(target_) - start_;
    lastShown_ = start_;
}

void ScoreAction::update(float t) {
    engine::Node* node = getTarget();
    if (node == nullptr || labelText(node) == nullptr) return;
    // Counted in float as the labels always were; a float step can round past either end near
    // 2^31, so the value is held between the two before it becomes an int again.
    const double value = std::trunc(static_cast<float>(start_) + static_cast<float>(delta_) * t);
    const int shown = static_cast<int>(std::clamp(value, static_cast<double>(std::min(start_, target_)),
                                                  static_cast<double>(std::max(start_, target_))));
    setLabelText(node, std::to_string(shown));
    lastShown_ = shown;
}
