// Base of the UI widgets: a node that can take touches, with the pressed (highlighted),
// enabled and bright states, touch and click callbacks, sizes and positions given as a fraction
// of the parent, and copying (list views build their rows from a model widget).
#pragma once

#include "engine/scene/Node.h"

#include <functional>
#include <vector>

namespace engine {
class EventListenerTouchOneByOne;
class Touch;
class Event;
}  // namespace engine

namespace engine::ui {

enum class TextureResType { LOCAL, PLIST };

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class SizeType { ABSOLUTE, PERCENT };
    enum class PositionType { ABSOLUTE, PERCENT };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;

    static Widget* create();
    ~Widget() override;
    bool init() override;
    void onEnter() override;
    // Widgets refit their pictures and text when their size changes.
    void setContentSize(const Size& size) override;

    // Touches: off by default; an enabled widget claims a touch that starts inside it.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // A disabled widget ignores touches and shows its disabled look.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    // True while a claimed touch is over the widget.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // On by default: a touch the widget claims does not reach what lies below it.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }

    void addTouchEventListener(ccWidgetTouchCallback callback) { touchCallback_ = std::move(callback); }
    void addClickEventListener(ccWidgetClickCallback callback) { clickCallback_ = std::move(callback); }
    // A tap that began and ended on the widget, for keys that stand for a button (the back key):
    // the began and ended touch events and the click, when the widget takes touches now (on the
    // running scene, visible with every parent, enabled, touch enabled). Whether it did.
    bool performClick();

    // Whether a point in world coordinates lies in the widget's box (and in every clipping
    // parent's box, so that rows scrolled out of a list cannot be tapped).
    virtual bool hitTest(const Vec2& worldPoint) const;

    // Fractional size and position, applied by Helper::doLayout from the parent's size.
    void setSizeType(SizeType type) { sizeType_ = type; }
    SizeType getSizeType() const { return sizeType_; }
    void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return sizePercent_; }
    void setPositionType(PositionType type) { positionType_ = type; }
    PositionType getPositionType() const { return positionType_; }
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return positionPercent_; }
    // Applies the fractional size and position against the given parent size.
    virtual void updateSizeAndPosition(const Size& parentSize);

    // A new widget of the same kind with the same properties and copies of its widget children.
    Widget* clone() const;

    // The touch handlers installed on the widget's listener; public so that containers can
    // forward touches their children cannot see.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Containers (lists, pages) hear the touches of the widgets inside them, so that a drag that
    // starts on a row scrolls the list and a release on a row selects it. The base passes the
    // event on to the nearest widget above.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    void setPropagateTouchEvents(bool propagate) { propagateTouchEvents_ = propagate; }
    bool isPropagateTouchEvents() const { return propagateTouchEvents_; }

    // The copy hooks of clone(); each widget kind copies its own fields.
    virtual Widget* createCloneInstance() const;
    virtual void copySpecialProperties(const Widget* model);

protected:
    // Hooks for the look of each state; the base does nothing.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    // Content size changed: widgets with renderers refit them.
    virtual void onSizeChanged() {}
    // Renderers and other parts the widget builds itself; clone() leaves them out.
    void addProtectedChild(Node* child, int localZOrder = -1);
    bool isProtectedChild(const Node* child) const;
    // Replaces the picture renderer with one for file (none for an empty or missing file); a widget
    // without a size takes the picture's. Returns whether a new renderer was made.
    bool replacePicture(Node*& renderer, const std::string& file, TextureResType type, bool scale9);

    void fireTouchEvent(TouchEventType type);
    void propagateTouchEvent(TouchEventType type, Touch* touch);
    Widget* getWidgetParent() const;
    void refreshLook();

    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    bool swallowTouches_ = true;
    bool propagateTouchEvents_ = true;
    Vec2 touchBeganPosition_;

private:
    void copyProperties(const Widget* model);
    void registerTouchListener();
    void unregisterTouchListener();
    static void cloneChildren(const Node* from, Node* to, const Widget* owner);

    EventListenerTouchOneByOne* touchListener_ = nullptr;
    ccWidgetTouchCallback touchCallback_;
    ccWidgetClickCallback clickCallback_;
    SizeType sizeType_ = SizeType::ABSOLUTE;
    PositionType positionType_ = PositionType::ABSOLUTE;
    Vec2 sizePercent_;
    Vec2 positionPercent_;
    std::vector<Node*> protectedChildren_;
};

}  // namespace engine::ui
