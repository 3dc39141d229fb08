/*
 * Keeps rows inside an inner container and scrolls by moving that container, so the rows' own
 * positions change only in refreshView. Changes to rows, margin, direction or size pass through
 * refreshView, which measures the rows, places them, clamps the offset and hands it to
 * applyOffset. Touches arrive either on the list itself or through interceptTouchEvent from a
 * widget inside it, and both routes feed pressStarted, pressMoved and pressEnded. Those three
 * share the pressing, dragging and pressed index state, which decides whether a touch ends as a
 * tap or a scroll.
 */
#include "engine/ui/ListView.h"

#include "engine/base/Log.h"
#include "engine/input/Touch.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

ListView* ListView::create() {
    auto* list = new ListView();
    if (!list->init()) {
        delete list;
        return nullptr;
    }
    list->autorelease();
    return list;
}

bool ListView::init() {
    if (!Layout::init()) return false;
    container_ = Layout::create();
    addProtectedChild(container_, 0);
    setTouchEnabled(true);
    return true;
}

// Only the model carries a reference taken by this class; items_ holds plain pointers to rows
// parented to container_.
ListView::~ListView() { safeRelease(model_); }

void ListView::setDirection(Direction direction) {
    direction_ = direction;
    refreshView();
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    refreshView();
}

void ListView::setItemModel(Widget* model) {
    // Retaining before releasing keeps the model alive when the same one is set again. A null
    // model just clears the old one.
    if (model != nullptr) model->retain();
    safeRelease(model_);
    model_ = model;
}

void ListView::pushBackDefaultItem() {
    if (model_ == nullptr) {
        log("ListView: pushBackDefaultItem without an item model");
        return;
    }
    pushBackCustomItem(model_->clone());
}

void ListView::pushBackCustomItem(Widget* item) { insertCustomItem(item, static_cast<long>(items_.size())); }

void ListView::insertCustomItem(Widget* item, long index) {
    if (item == nullptr) return;
    // Out-of-range indexes are moved to the nearest end: with 4 rows, -3 inserts first and 99
    // appends.
    index = std::clamp(index, 0L, static_cast<long>(items_.size()));
    // This reference carries the item from its old parent to container_; without it, leaving the
    // parent could destroy the item.
    item->retain();
    if (item->getParent() != nullptr) item->removeFromParentAndCleanup(false);
    items_.insert(items_.begin() + index, item);
    container_->addChild(item);
    item->release();
    refreshView();
}

void ListView::removeItem(long index) {
    if (index < 0 || index >= static_cast<long>(items_.size())) return;
    Widget* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    container_->removeChild(item);
    // With 3 rows and index 2 selected, removing a row leaves 2, so index 2 no longer exists and
    // the selection is cleared.
    if (selected_ >= static_cast<long>(items_.size())) selected_ = -1;
    refreshView();
}

void ListView::removeLastItem() { removeItem(static_cast<long>(items_.size()) - 1); }

void ListView::removeAllItems() {
    for (Widget* item : items_) container_->removeChild(item);
    items_.clear();
    selected_ = -1;
    offset_ = 0.f;
    refreshView();
}

Widget* ListView::getItem(long index) const {
    if (index < 0 || index >= static_cast<long>(items_.size())) return nullptr;
    return items_[static_cast<size_t>(index)];
}

long ListView::getIndex(const Widget* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<long>(it - items_.begin());
}

void ListView::onSizeChanged() {
    Layout::onSizeChanged();
    refreshView();
}

void ListView::refreshView() {
    // Until init has made container_ there is nothing to lay out.
    if (container_ == nullptr) return;
    const Size view = getContentSize();
    const bool vertical = direction_ == Direction::VERTICAL;
    float total = 0.f;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Size s = items_[i]->getContentSize();
        // The margin goes between rows, not before the first: three rows of 100 with margin 10
        // give 320.
        total += (vertical ? s.height : s.width) + (i > 0 ? margin_ : 0.f);
    }
    contentLength_ = total;
    // The container is never shorter than the view, so a few rows still start at the top edge
    // instead of the bottom.
    const Size inner = vertical ? Size(view.width, std::max(view.height, total)) : Size(std::max(view.width, total), view.height);
    container_->setContentSize(inner);
    // y grows upwards, so vertical rows are placed from the container's top down, while horizontal
    // ones go from x = 0 to the right.
    float cursor = vertical ? inner.height : 0.f;
    for (Widget* item : items_) {
        const Size s = item->getContentSize();
        const Vec2 a = item->getAnchorPoint();
        const float scaledW = s.width * item->getScaleX();
        const float scaledH = s.height * item->getScaleY();
        if (vertical) {
            // The anchor terms cancel out whatever anchor the row uses, centring it across the
            // list with its top edge at cursor. From cursor 320, a row 100 high with anchor y 0.5
            // gets y 270, and with margin 10 the next starts at 210.
            item->setPosition(inner.width / 2.f + (a.x - 0.5f) * scaledW, cursor - scaledH * (1.f - a.y));
            cursor -= scaledH + margin_;
        } else {
            item->setPosition(cursor + scaledW * a.x, inner.height / 2.f + (a.y - 0.5f) * scaledH);
            cursor += scaledW + margin_;
        }
    }
    // Removing rows or enlarging the view can shrink the range, so an offset of 200 with a new
    // maximum of 100 becomes 100.
    offset_ = std::clamp(offset_, 0.f, getMaxScrollOffset());
    applyOffset();
}

float ListView::getMaxScrollOffset() const {
    const Size view = getContentSize();
    const float viewLength = direction_ == Direction::VERTICAL ? view.height : view.width;
    // Content shorter than the view gives 0, which keeps the clamp ranges built on this valid.
    return std::max(0.f, contentLength_ - viewLength);
}

// Vertically, a view of 300 over a container of 320 gives y -20 at offset 0 and y 0 at offset 20,
// so a growing offset lifts the rows. Horizontally the container moves left instead.
void ListView::applyOffset() {
    const Size view = getContentSize();
    const Size inner = container_->getContentSize();
    if (direction_ == Direction::VERTICAL)
        container_->setPosition(0.f, view.height - inner.height + offset_);
    else
        container_->setPosition(-offset_, 0.f);
}

void ListView::sendScroll(ScrollEventType type) {
    if (!scrollCallback_) return;
    // The extra reference keeps the list alive through the callback, even if the listener drops
    // its own.
    retain();
    scrollCallback_(this, type);
    release();
}

void ListView::scrollBy(float delta) {
    const float max = getMaxScrollOffset();
    const float before = offset_;
    // The finger moving up (or left) brings later rows in.
    float next = offset_ + (direction_ == Direction::VERTICAL ? delta : -delta);
    if (!bounce_) {
        next = std::clamp(next, 0.f, max);
    } else {
        // Pulling past an end gives half the movement, as a spring would.
        const float overshootLimit = (direction_ == Direction::VERTICAL ? getContentSize().height : getContentSize().width) / 3.f;
        // Beyond an end only half of each movement counts, up to a third of the view. In a view of
        // 300, a delta of -40 from offset 0 gives -20, a second one gives -40, and the limit is
        // -100.
        if (next < 0.f) next = std::max(-overshootLimit, before < 0.f ? before + (next - before) / 2.f : next / 2.f);
        if (next > max) next = std::min(max + overshootLimit, before > max ? before + (next - before) / 2.f : max + (next - max) / 2.f);
    }
    // A list already held at its end sends no events for further pulling.
    if (next == before) return;
    offset_ = next;
    applyOffset();
    sendScroll(ScrollEventType::SCROLLING);
    const bool vertical = direction_ == Direction::VERTICAL;
    // End events are sent on arrival only: the offset before this movement must have been short of
    // the end.
    if (before < max && offset_ >= max) sendScroll(vertical ? ScrollEventType::SCROLL_TO_BOTTOM : ScrollEventType::SCROLL_TO_RIGHT);
    if (before > 0.f && offset_ <= 0.f) sendScroll(vertical ? ScrollEventType::SCROLL_TO_TOP : ScrollEventType::SCROLL_TO_LEFT);
}

void ListView::jumpToTop() {
    offset_ = 0.f;
    applyOffset();
}

void ListView::jumpToBottom() {
    offset_ = getMaxScrollOffset();
    applyOffset();
}

// Climbs from the touched widget to the ancestor directly under container_, so a button nested
// deep in a row still finds that row. Reaching the list itself or the root gives -1.
long ListView::itemIndexContaining(const Node* node) const {
    for (const Node* n = node; n != nullptr && n != this; n = n->getParent())
        if (n->getParent() == container_) return getIndex(dynamic_cast<const Widget*>(n));
    return -1;
}

long ListView::itemIndexAt(const Vec2& worldPoint) const {
    // Row boxes are in container_ coordinates, so converting the point there already accounts for
    // scrolling.
    const Vec2 local = container_->convertToNodeSpace(worldPoint);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->isVisible() && items_[i]->getBoundingBox().containsPoint(local)) return static_cast<long>(i);
    return -1;
}

void ListView::pressStarted(long index, Touch*) {
    pressing_ = true;
    dragging_ = false;
    pressedIndex_ = index;
    // A press between rows has index -1: it can still become a drag, but leaves the selection
    // alone and sends nothing.
    if (index < 0) return;
    selected_ = index;
    if (listCallback_) {
        retain();
        listCallback_(this, EventType::ON_SELECTED_ITEM_START);
        release();
    }
}

bool ListView::pressMoved(Touch* touch) {
    if (!pressing_) return false;
    const Vec2 moved = touch->getLocation() - touch->getStartLocation();
    const float along = direction_ == Direction::VERTICAL ? moved.y : moved.x;
    // The total distance since the touch began is compared, and the flag then stays set, so a
    // finger returning to its start does not turn the drag back into a tap.
    if (!dragging_ && std::fabs(along) >= DRAG_THRESHOLD) dragging_ = true;
    if (dragging_) {
        // Only the latest step scrolls, not the distance used up reaching the threshold: with
        // steps of 6 and 6, the second makes 12 and scrolls by its own 6.
        const Vec2 delta = touch->getDelta();
        scrollBy(direction_ == Direction::VERTICAL ? delta.y : delta.x);
    }
    return dragging_;
}

void ListView::pressEnded(bool released) {
    if (!pressing_) return;
    pressing_ = false;
    // Saved before the flags are reset, because the tap decision below needs it and the listener
    // should find the press already finished.
    const bool wasDrag = dragging_;
    dragging_ = false;
    if (bounce_) {
        // A pull past an end is undone here in one step, without a scroll event.
        offset_ = std::clamp(offset_, 0.f, getMaxScrollOffset());
        applyOffset();
    }
    // A drag, a cancelled touch or a press outside the rows ends without the selection event.
    if (!wasDrag && released && pressedIndex_ >= 0 && listCallback_) {
        retain();
        listCallback_(this, EventType::ON_SELECTED_ITEM_END);
        release();
    }
}

bool ListView::onTouchBegan(Touch* touch, Event* event) {
    if (!Layout::onTouchBegan(touch, event)) return false;
    pressStarted(itemIndexAt(touch->getLocation()), touch);
    return true;
}

void ListView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    pressMoved(touch);
}

void ListView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    pressEnded(true);
}

void ListView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    pressEnded(false);
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    switch (event) {
        case TouchEventType::BEGAN:
            pressStarted(itemIndexContaining(sender), touch);
            break;
        case TouchEventType::MOVED:
            // Once the list scrolls, the row under the finger is no longer pressed.
            if (pressMoved(touch)) sender->setHighlighted(false);
            break;
        case TouchEventType::ENDED:
            pressEnded(true);
            break;
        case TouchEventType::CANCELED:
            pressEnded(false);
            break;
    }
    // The base class gets the event after the list has handled it.
    Layout::interceptTouchEvent(event, sender, touch);
}

Widget* ListView::createCloneInstance() const { return ListView::create(); }

void ListView::copySpecialProperties(const Widget* model) {
    Layout::copySpecialProperties(model);
    const auto* list = dynamic_cast<const ListView*>(model);
    if (list == nullptr) return;
    // The fields are written directly to avoid a layout for each one; every row pushed below runs
    // refreshView with them in place.
    direction_ = list->direction_;
    margin_ = list->margin_;
    bounce_ = list->bounce_;
    // The item model is shared with the source list, while its rows are cloned, since a widget can
    // have only one parent.
    setItemModel(list->model_);
    for (Widget* item : list->items_) pushBackCustomItem(item->clone());
}

}  // namespace engine::ui
