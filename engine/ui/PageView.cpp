/*
 * Lays pages out in a row inside a container and shows one by shifting the container by whole view
 * widths. placePages derives every position from the current index plus a drag offset, so changes
 * of page, size or drag all go through it. Touches on the view and those passed up from child
 * widgets share the pressing flag: dragged moves the row with the finger, and released picks the
 * page and settles it.
 */
#include "engine/ui/PageView.h"

#include "engine/input/Touch.h"

#include <algorithm>

namespace engine::ui {

PageView* PageView::create() {
    auto* view = new PageView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool PageView::init() {
    if (!Layout::init()) return false;
    // Neighbouring pages lie just outside the view's box and would be drawn there without
    // clipping.
    setClippingEnabled(true);
    container_ = Layout::create();
    addProtectedChild(container_, 0);
    setTouchEnabled(true);
    return true;
}

void PageView::addPage(Layout* page) { insertPage(page, static_cast<long>(pages_.size())); }

void PageView::insertPage(Layout* page, long index) {
    if (page == nullptr) return;
    index = std::clamp(index, 0L, static_cast<long>(pages_.size()));
    pages_.insert(pages_.begin() + index, page);
    container_->addChild(page);
    placePages(0.f);
}

void PageView::removePageAtIndex(long index) {
    if (index < 0 || index >= static_cast<long>(pages_.size())) return;
    Layout* page = pages_[static_cast<size_t>(index)];
    pages_.erase(pages_.begin() + index);
    container_->removeChild(page);
    // The inner max keeps the upper bound at 0 when the last page goes, since clamp needs ordered
    // bounds. With 3 pages and index 2, removing one gives index 1.
    current_ = std::clamp(current_, 0L, std::max(0L, static_cast<long>(pages_.size()) - 1));
    placePages(0.f);
}

void PageView::removeAllPages() {
    for (Layout* page : pages_) container_->removeChild(page);
    pages_.clear();
    current_ = 0;
}

void PageView::setCurrentPageIndex(long index) {
    // With no pages the upper bound would be -1, below the lower one, which clamp does not allow.
    if (pages_.empty()) return;
    current_ = std::clamp(index, 0L, static_cast<long>(pages_.size()) - 1);
    placePages(0.f);
}

void PageView::onSizeChanged() {
    Layout::onSizeChanged();
    placePages(0.f);
}

// Each page is resized to fill the view, with its anchor at the lower left so that its position is
// its corner. At width 320 the pages start at 0, 320 and 640; with index 2 and a drag of -50 the
// container goes to -690.
void PageView::placePages(float dragOffset) {
    if (container_ == nullptr) return;
    const Size size = getContentSize();
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setContentSize(size);
        pages_[i]->setAnchorPoint(Vec2(0.f, 0.f));
        pages_[i]->setPosition(size.width * static_cast<float>(i), 0.f);
    }
    container_->setPosition(-size.width * static_cast<float>(current_) + dragOffset, 0.f);
}

void PageView::dragged(Touch* touch) {
    // The distance is measured from the start of the touch, not the last step, because placePages
    // starts again from the current page each time.
    if (pressing_) placePages(touch->getLocation().x - touch->getStartLocation().x);
}

void PageView::released(Touch* touch) {
    if (!pressing_) return;
    pressing_ = false;
    const float moved = touch->getLocation().x - touch->getStartLocation().x;
    const long before = current_;
    // A drag turns one page at most, however long it is. At width 320, a movement of -81 goes to
    // the next page, while exactly -80 does not.
    if (moved < -getContentSize().width / 4.f) current_ = std::min(current_ + 1, static_cast<long>(pages_.size()) - 1);
    if (moved > getContentSize().width / 4.f) current_ = std::max(current_ - 1, 0L);
    // Runs even when the page stays the same, to bring a short drag back into place.
    placePages(0.f);
    // The listener hears only of turns made by dragging; setCurrentPageIndex does not call it.
    if (current_ != before && callback_) {
        retain();
        callback_(this, EventType::TURNING);
        release();
    }
}

bool PageView::onTouchBegan(Touch* touch, Event* event) {
    if (!Layout::onTouchBegan(touch, event)) return false;
    pressing_ = true;
    return true;
}

void PageView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    dragged(touch);
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    released(touch);
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    // Clearing the flag without calling released puts the page back with no turn.
    pressing_ = false;
    placePages(0.f);
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (event == TouchEventType::BEGAN) pressing_ = true;
    if (event == TouchEventType::MOVED) dragged(touch);
    if (event == TouchEventType::ENDED || event == TouchEventType::CANCELED) released(touch);
    Layout::interceptTouchEvent(event, sender, touch);
}

Widget* PageView::createCloneInstance() const { return PageView::create(); }

}  // namespace engine::ui
