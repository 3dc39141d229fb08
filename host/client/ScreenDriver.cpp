/*
 * Finds nodes by name path, judges whether they can be tapped, and sends taps as ordinary touches.
 * A caller looks a node up, asks isTappable, and only then calls tapNode, which checks nothing
 * itself.
 */
#include "ScreenDriver.h"

#include "engine/input/InputDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace client {
namespace {

// Autoplay taps use a touch id no finger or mouse uses, so they never mix with a real touch.
constexpr int AUTOPLAY_TOUCH_ID = 9001;

// Direct children are tried first, then each child's subtree in turn, so a deep match under the
// first child beats a shallower one under the second.
engine::Node* findDescendant(engine::Node* parent, const std::string& name) {
    if (engine::Node* child = parent->getChildByName(name)) {
        return child;
    }
    for (engine::Node* child : parent->getChildren()) {
        if (engine::Node* found = findDescendant(child, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

engine::Node* findNodeByPath(engine::Node* root, const std::string& path) {
    engine::Node* node = root;
    size_t start = 0;
    while (node != nullptr && start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Empty segments are skipped, so "/A//B/" means "A/B". Each segment keeps its first match,
        // with no second try if a later one fails.
        if (!name.empty()) {
            node = findDescendant(node, name);
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    // A path without names, such as "" or "/", never leaves the root and counts as not found.
    return node == root ? nullptr : node;
}

bool isTappable(const engine::Node* node) {
    if (node == nullptr || !node->isRunning() || !engine::InputDispatcher::isVisibleOnScreen(node)) {
        return false;
    }
    if (const auto* widget = dynamic_cast<const engine::ui::Widget*>(node)) {
        return widget->isEnabled() && widget->isTouchEnabled();
    }
    return true;
}

void tapNode(const engine::Node* node) {
    const engine::Size& size = node->getContentSize();
    const engine::Vec2 centre = node->convertToWorldSpace(engine::Vec2(size.width / 2.f, size.height / 2.f));
    engine::InputDispatcher& input = engine::InputDispatcher::shared();
    // Only the point is passed on, so the dispatcher decides which node gets the touch.
    input.touchBegan(AUTOPLAY_TOUCH_ID, centre);
    input.touchEnded(AUTOPLAY_TOUCH_ID, centre);
}

std::string runningScreenName() {
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    return scene != nullptr ? scene->getName() : std::string();
}

}  // namespace client
