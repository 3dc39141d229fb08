/*
 * Builds the advertisement dialog from the LAYOUT text and reports when it leaves the scene graph.
 * _initElement() depends on fullscreen_, which is why create() sets the flag before calling
 * init(). Only the "adbg" branch of the layout ends up in the dialog; the root around it serves to
 * give that branch its size. show() then fixes the dialog's place above its siblings, and onExit()
 * fires the exit callback.
 */
#include "AdOverlay.h"

#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"

namespace desktophost {

using namespace engine;

// "adbg" covers the screen and takes the touches that miss the panel; "adpanel" is the
// interstitial's panel, stretched over "adbg" for a full-screen advertisement.
const char* const AdOverlay::LAYOUT = R"({
  "kind": "Node", "name": "adoverlay", "size": [480, 800],
  "children": [
    {"kind": "Layout", "name": "adbg", "sizePercent": [1, 1], "touchEnabled": true,
     "backgroundColor": [0, 0, 0], "backgroundOpacity": 170,
     "children": [
       {"kind": "Layout", "name": "adpanel", "size": [400, 300], "anchor": [0.5, 0.5], "positionPercent": [0.5, 0.5],
        "touchEnabled": true, "backgroundColor": [24, 16, 64], "backgroundOpacity": 255,
        "children": [
          {"kind": "Layout", "name": "adscreen", "size": [360, 170], "anchor": [0.5, 0.5], "positionPercent": [0.5, 0.52],
           "backgroundColor": [64, 40, 140], "backgroundOpacity": 255,
           "children": [
             {"kind": "ImageView", "name": "adplay", "size": [84, 84], "positionPercent": [0.5, 0.58],
              "image": {"file": "home_icon_video.png"}},
             {"kind": "Text", "name": "adbody", "text": "Quorvanta\nThanks for playing!", "font": "DejaVuSans-Bold.ttf",
              "fontSize": 20, "areaSize": [340, 56], "size": [340, 56], "positionPercent": [0.5, 0.2], "hAlign": "center",
              "vAlign": "center", "textColor": [255, 255, 255], "outline": {"color": [60, 30, 10, 255], "size": 2}}
           ]},
          {"kind": "Layout", "name": "adprogress", "size": [360, 8], "anchor": [0.5, 0.5], "positionPercent": [0.5, 0.18],
           "backgroundColor": [40, 26, 96], "backgroundOpacity": 255,
           "children": [
             {"kind": "Layout", "name": "adprogressbar", "size": [120, 8], "backgroundColor": [255, 204, 51],
              "backgroundOpacity": 255}
           ]},
          {"kind": "Text", "name": "titletxt", "text": "Advertisement", "font": "DejaVuSans-Bold.ttf", "fontSize": 23,
           "size": [280, 40], "positionPercent": [0.45, 0.9], "hAlign": "center", "vAlign": "center",
           "textColor": [255, 255, 255], "outline": {"color": [60, 30, 10, 255], "size": 2}},
          {"kind": "Button", "name": "closebtn", "size": [48, 48], "positionPercent": [0.92, 0.9],
           "normal": {"file": "btn_cancel.png"}, "pressed": {"file": "btn_cancel_select.png"}}
        ]}
     ]}
  ]
})";

// The result is autoreleased: a caller that keeps it beyond the current frame must retain it or
// add it to a parent. When init() fails the object has not yet been handed to the autorelease
// pool, so it is deleted directly.
AdOverlay* AdOverlay::create(bool fullscreen) {
    auto* overlay = new AdOverlay();
    overlay->fullscreen_ = fullscreen;
    if (!overlay->init()) {
        delete overlay;
        return nullptr;
    }
    overlay->setName(NAME);
    overlay->autorelease();
    return overlay;
}

void AdOverlay::_initElement() {
    Node* root = ui::LayoutLoader::createNodeFromString(LAYOUT, NAME);
    if (root == nullptr)
        return;
    const Size visible = Director::shared().getVisibleSize();
    // The layout's 480 x 800 is only a default. "adbg" is sized as a fraction of its parent, so
    // the root takes the visible size first and doLayout then resolves the fractions: on a 480 x
    // 900 view "adbg" becomes 480 x 900.
    root->setContentSize(visible);
    ui::Helper::doLayout(root);
    auto* background = ui::Helper::child<Node>(root, "adbg");
    if (background == nullptr)
        return;
    // Leaving the old parent gives up that parent's reference, which could be the last one. The
    // extra reference keeps the node alive until addChild has taken its own, and the release below
    // balances it. Passing false leaves the node's actions and callbacks in place for its new
    // parent.
    background->retain();
    background->removeFromParentAndCleanup(false);
    addChild(background);
    background->release();
    _background = background;
    _panel = ui::Helper::find<Node>(background, "adpanel");
    // The panel's anchor is its middle, so the centre position together with the visible size
    // covers the whole view. Its children sit at fractions of the panel and need a second layout
    // pass: the close button at 0.92 moves from x = 368 in the 400-wide panel to 441.6 in a
    // 480-wide one. "adscreen" keeps its fixed 360 x 170.
    if (_panel != nullptr && fullscreen_) {
        _panel->setContentSize(visible);
        _panel->setPosition(Vec2(visible.width / 2, visible.height / 2));
        ui::Helper::doLayout(_panel);
    }
    if (auto* close = ui::Helper::find<ui::Button>(background, "closebtn"))
        TintButton::initExtra(close);
    if (auto* title = ui::Helper::find<ui::Text>(background, "titletxt"))
        title->setString(LocalizedString("ADVERT_TITLE"));
}

void AdOverlay::show(Node* parent) {
    BaseDialog::show(parent);
    // Set after the base class has shown the dialog, so this order is the one that stays.
    setLocalZOrder(Z_ORDER);
}

void AdOverlay::onExit() {
    BaseDialog::onExit();
    // The callback is moved into a local before it runs, so a second exit finds the member empty
    // and a callback set from within the call is kept. No member is touched after the call, which
    // lets the callback drop its reference to the overlay.
    std::function<void()> callback;
    callback.swap(exitCallback_);
    if (callback)
        callback();
}

}  // namespace desktophost
