// Pages side by side, one shown at a time; a drag past a quarter of the width turns the page.
#pragma once

#include "engine/ui/Layout.h"

#include <functional>
#include <vector>

namespace engine::ui {

class PageView : public Layout {
public:
    enum class EventType { TURNING };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();
    bool init() override;

    void addPage(Layout* page);
    void insertPage(Layout* page, long index);
    void removePageAtIndex(long index);
    void removeAllPages();
    const std::vector<Layout*>& getPages() const { return pages_; }
    long getCurrentPageIndex() const { return current_; }
    // Shows the page at once (clamped to the pages there are).
    void setCurrentPageIndex(long index);
    void addEventListener(ccPageViewCallback callback) { callback_ = std::move(callback); }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    Widget* createCloneInstance() const override;

protected:
    void onSizeChanged() override;

private:
    void placePages(float dragOffset);
    void dragged(Touch* touch);
    void released(Touch* touch);

    std::vector<Layout*> pages_;
    Layout* container_ = nullptr;
    long current_ = 0;
    bool pressing_ = false;
    ccPageViewCallback callback_;
};

}  // namespace engine::ui
