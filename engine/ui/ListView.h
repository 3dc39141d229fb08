// A scrolling list of widgets, stacked top to bottom (or left to right) with a margin. A tap
// on a row selects it: the list sends "selection started" when the finger goes down on a row
// and "selection ended" when it is released there; a drag scrolls instead, and reaching the
// end sends the scrolled-to-bottom (or right) event. With bounce on, a drag may pull past the
// ends and springs back on release.
#pragma once

#include "engine/ui/Layout.h"

#include <functional>
#include <vector>

namespace engine::ui {

class ListView : public Layout {
public:
    enum class Direction { VERTICAL, HORIZONTAL };
    enum class EventType { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
    enum class ScrollEventType { SCROLL_TO_TOP, SCROLL_TO_BOTTOM, SCROLL_TO_LEFT, SCROLL_TO_RIGHT, SCROLLING };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;
    using ccScrollViewCallback = std::function<void(Ref*, ScrollEventType)>;

    // Movement (points) after which a press on a row becomes a drag of the list.
    static constexpr float DRAG_THRESHOLD = 10.f;

    static ListView* create();
    bool init() override;

    void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }

    // The model copied by pushBackDefaultItem (retained).
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return model_; }
    void pushBackDefaultItem();
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, long index);
    void removeItem(long index);
    void removeLastItem();
    void removeAllItems();
    const std::vector<Widget*>& getItems() const { return items_; }
    Widget* getItem(long index) const;
    long getIndex(const Widget* item) const;
    // -1 until a row has been pressed.
    long getCurSelectedIndex() const { return selected_; }

    void addEventListener(ccListViewCallback callback) { listCallback_ = std::move(callback); }
    void addScrollEventListener(ccScrollViewCallback callback) { scrollCallback_ = std::move(callback); }

    // Distance scrolled from the top (or left) edge; 0 shows the first row.
    float getScrollOffset() const { return offset_; }
    float getMaxScrollOffset() const;
    // Scrolls by a finger movement (positive y moves the rows up), as a drag does.
    void scrollBy(float delta);
    void jumpToTop();
    void jumpToBottom();
    Layout* getInnerContainer() const { return container_; }
    // Lays the rows out again (after a row changed its size).
    void refreshView();

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    ~ListView() override;

protected:
    void onSizeChanged() override;

private:
    long itemIndexContaining(const Node* node) const;
    long itemIndexAt(const Vec2& worldPoint) const;
    void pressStarted(long index, Touch* touch);
    // Returns true when the press has become a drag.
    bool pressMoved(Touch* touch);
    void pressEnded(bool released);
    void applyOffset();
    void sendScroll(ScrollEventType type);

    Direction direction_ = Direction::VERTICAL;
    float margin_ = 0.f;
    bool bounce_ = false;
    Widget* model_ = nullptr;
    Layout* container_ = nullptr;
    std::vector<Widget*> items_;
    long selected_ = -1;
    ccListViewCallback listCallback_;
    ccScrollViewCallback scrollCallback_;
    float offset_ = 0.f;
    float contentLength_ = 0.f;
    bool pressing_ = false;
    bool dragging_ = false;
    long pressedIndex_ = -1;
};

}  // namespace engine::ui
