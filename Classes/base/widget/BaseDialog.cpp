/*
 * Builds a modal window from what a subclass's element builder supplies, animates it onto a parent
 * and takes it off again. init() runs the builder first and then looks up the title, icon and
 * close button inside the panel it set, so the builder must set the panel before it returns.
 * show() attaches the dialog and restarts the entry animation. Closing goes through _hide(), at
 * once or after an exit animation, and ends in removeSelf(), which runs the hidden callback before
 * detaching.
 */
#include "base/widget/BaseDialog.h"

#include "engine/base/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"

#include "base/MainThreadHold.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"

using namespace engine;

bool BaseDialog::init() {
    if (!Layer::init()) return false;
    // Set before the builder runs, so a subclass can put another name here for the lookup below.
    _closeButtonName = "closebtn";
    _initElement();
    if (_panel == nullptr) {
        log("BaseDialog: the element builder set no panel; the dialog shows no body");
        // Still a success: the dialog exists, but without close button, background tap or back key
        // handling.
        return true;
    }
    _title = dynamic_cast<ui::Text*>(ui::Helper::seekNodeByName(_panel, "titletxt"));
    _titleIcon = ui::Helper::seekNodeByName(_panel, "titleiconsp");
    _closeButton = dynamic_cast<ui::Button*>(ui::Helper::seekNodeByName(_panel, _closeButtonName));
    if (_closeButton != nullptr) {
        // _hide is virtual, so a subclass's override also decides what these taps do.
        _closeButton->addClickEventListener([this](Ref*) { _hide(false); });
        if (auto* background = dynamic_cast<ui::Widget*>(_background))
            background->addClickEventListener([this](Ref*) { _hide(false); });
        // The back key closes the topmost window that has a close button, as its button does;
        // the screen below does not hear it.
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) {
            // The key is swallowed only when performClick reports true; otherwise it travels on to
            // other listeners.
            if (code == EventKeyboard::KeyCode::KEY_BACK && _closeButton->performClick())
                event->stopPropagation();
        };
        Director::shared().getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    }
    return true;
}

Node* BaseDialog::takeFromLayout(const std::string& layoutFile, const std::string& childName) {
    Node* root = ui::LayoutLoader::createNode(layoutFile);
    if (root == nullptr) return nullptr;
    // The size must be set before doLayout, which arranges the children by it.
    root->setContentSize(Director::shared().getVisibleSize());
    ui::Helper::doLayout(root);
    Node* child = ui::Helper::child<Node>(root, childName);
    if (child == nullptr) return nullptr;
    // The layout root holds the child, so this extra reference carries it through the removal. The
    // autorelease then balances it, which means the caller has to add the child to a node before
    // the pool is drained.
    child->retain();
    child->removeFromParentAndCleanup(false);
    child->autorelease();
    return child;
}

Node* BaseDialog::takeBackground(const std::string& layoutFile, const std::string& panelName, PanelAt at) {
    Node* background = takeFromLayout(layoutFile, "toplo");
    if (background == nullptr) return nullptr;
    addChild(background);
    // A plain pointer: the dialog's child list, not this field, keeps the background alive.
    _background = background;
    _panel = at == PanelAt::CHILD ? ui::Helper::child<Node>(background, panelName)
                                  : ui::Helper::find<Node>(background, panelName);
    return background;
}

void BaseDialog::setHiddenCallback(const std::function<void()>& callback) { _hiddenCallback = callback; }

void BaseDialog::show(Node* parent) {
    if (parent == nullptr) return;
    // Showing again under the same parent skips the move and only replays the entry animation. For
    // a new parent the retain keeps the dialog alive between leaving the old one and joining the
    // next.
    if (getParent() != parent) {
        retain();
        if (getParent() != nullptr) removeFromParentAndCleanup(false);
        parent->addChild(this);
        release();
    }
    if (_background != nullptr) {
        _background->stopAllActions();
        _background->setOpacity(0);
        _background->runAction(FadeIn::create(BACKGROUND_FADE_IN));
    }
    if (_panel != nullptr) {
        _panel->stopAllActions();
        // The panel starts partly visible (180 of 255) and slightly small, so it appears to pop
        // up; its fade ends at 0.3 s while the elastic scale runs on to 0.5 s.
        _panel->setOpacity(180);
        _panel->setScale(0.9f);
        _panel->runAction(Spawn::create(EaseElasticOut::create(ScaleTo::create(PANEL_SCALE_IN, 1.f)),
                                        FadeIn::create(PANEL_FADE_IN)));
    }
}

void BaseDialog::removeSelf() {
    // The callback may drop the last outside reference to this dialog.
    retain();
    // Runs while the dialog is still attached, so the callback can still reach its parent.
    if (_hiddenCallback) _hiddenCallback();
    removeFromParent();
    release();
}

void BaseDialog::postToMainThread(std::function<void()> work, Ref* keep) {
    postToMainThreadHolding(std::move(work), this, keep);
}

void BaseDialog::_hide(bool animated) {
    // Without a background there is no node to carry the timed removal, so an animated request
    // closes at once too.
    if (!animated || _background == nullptr) {
        removeSelf();
        return;
    }
    const float width = Director::shared().getVisibleSize().width;
    _background->stopAllActions();
    // This sequence sets the dialog's lifetime: 0.6 s wait plus 0.4 s fade removes it after 1.0 s.
    // The other parts finish earlier (title and icon at 0.3 s, close button at 0.5 s, panel at 0.7
    // s), so lengthening one beyond 1.0 s would cut it off.
    _background->runAction(Sequence::create(DelayTime::create(HIDE_BACKGROUND_WAIT), FadeOut::create(HIDE_BACKGROUND_FADE),
                                            CallFunc::create([this] { removeSelf(); })));
    if (_panel != nullptr)
        _panel->runAction(Sequence::create(DelayTime::create(0.4f), MoveBy::create(0.3f, Vec2(-1.5f * width, 0.f))));
    if (_title != nullptr)
        _title->runAction(Spawn::create(FadeOut::create(0.3f), EaseBackIn::create(MoveBy::create(0.3f, Vec2(0.f, -100.f)))));
    if (_titleIcon != nullptr)
        _titleIcon->runAction(
            Spawn::create(FadeOut::create(0.3f), EaseBackIn::create(MoveBy::create(0.3f, Vec2(0.f, 100.f)))));
    if (_closeButton != nullptr)
        _closeButton->runAction(Sequence::create(
            DelayTime::create(0.2f),
            Spawn::create(FadeOut::create(0.3f), EaseBackIn::create(MoveBy::create(0.3f, Vec2(-100.f, 0.f))))));
}
