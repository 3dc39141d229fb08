/*
 * Loads a layout, fits it to the visible area and moves one named panel into the screen, which
 * then owns it.
 */
#include "base/ScreenLayout.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"

using namespace engine;

Node* takeLayoutPanel(Node* screen, const char* layout, const std::string& panelName, const char* who) {
    Node* root = ui::LayoutLoader::createNode(layout);
    if (root == nullptr) {
        if (who != nullptr)
            log("%s: layout \"%s\" missing", who, layout);
        return nullptr;
    }
    // The size has to be set before doLayout, which places the children by it.
    root->setContentSize(Director::shared().getVisibleSize());
    ui::Helper::doLayout(root);
    Node* panel = ui::Helper::child<Node>(root, panelName);
    if (panel == nullptr)
        return nullptr;
    // Leaving the root drops the root's reference; this one bridges the gap until the screen holds
    // its own.
    panel->retain();
    panel->removeFromParent();
    screen->addChild(panel);
    panel->release();
    return panel;
}
