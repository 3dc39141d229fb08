/*
 * Takes the background out of a loading layout for an overlay to own, finds the parts in it and
 * keeps the two icons turning.
 */
#include "base/widget/Spinner.h"

#include "engine/actions/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"

namespace spinner {

LoadingParts attachLoadingLayout(engine::Node* owner, const char* layout) {
    using namespace engine;
    LoadingParts parts;
    Node* root = ui::LayoutLoader::createNode(layout);
    if (root == nullptr) return parts;
    Node* background = ui::Helper::child<Node>(root, "toplo");
    if (background == nullptr) return parts;
    // Leaving the layout's root would drop its last reference; this one bridges the gap until
    // owner holds it.
    background->retain();
    background->removeFromParentAndCleanup(false);
    // The size comes before doLayout, which places the children by it.
    background->setContentSize(Director::shared().getVisibleSize());
    ui::Helper::doLayout(background);
    owner->addChild(background);
    background->release();
    parts.background = background;
    parts.text = ui::Helper::find<ui::Text>(background, "loadingtxt");
    parts.iconGroup = ui::Helper::find<Node>(background, "loadingiconnode");
    parts.largeIcon = ui::Helper::find<Node>(background, "loadinglargeiconsp");
    parts.smallIcon = ui::Helper::find<Node>(background, "loadingsmalliconsp");
    return parts;
}

void restart(engine::Node* largeIcon, engine::Node* smallIcon) {
    if (smallIcon != nullptr) {
        // Without the stop, each restart would leave one more endless action on the icon. A turn
        // of 360 degrees in 8 s makes 45 degrees per second.
        smallIcon->stopAllActions();
        smallIcon->runAction(engine::RepeatForever::create(engine::RotateBy::create(TURN_SECONDS, -360.f)));
    }
    if (largeIcon != nullptr) {
        largeIcon->stopAllActions();
        largeIcon->runAction(engine::RepeatForever::create(engine::RotateBy::create(TURN_SECONDS, 360.f)));
    }
}

}  // namespace spinner
