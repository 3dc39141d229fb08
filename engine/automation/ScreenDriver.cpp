/*
 * Looks nodes up by name path in the running scene and the notification node, taps them through
 * the input dispatcher, and chains such waits and taps into scripts. The builder calls of
 * DriverScript queue steps; its update polls the front step, drops it when done, and builds a
 * failure text from the step when time runs out. Steps for screens and nodes keep names and paths,
 * not node pointers, so they look again on each poll and can outlive the nodes. ScreenDriver
 * alternates between script update and its clock until the script is done or has failed.
 */
#include "engine/automation/ScreenDriver.h"

#include <cstdio>

#include "engine/base/EventDispatcher.h"
#include "engine/input/InputDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace engine::automation {

namespace {

// The touch id the driver uses; far from the ids backends give fingers and the mouse.
constexpr int DRIVER_TOUCH_ID = 9001;

// Searches depth first, so a match deep inside an earlier child wins over a direct child that
// comes later. The root's own name is not tested.
Node* findBelow(Node* root, const std::string& name) {
    for (Node* child : root->getChildren()) {
        if (child->getName() == name)
            return child;
        if (Node* found = findBelow(child, name))
            return found;
    }
    return nullptr;
}

// Takes the first match for one path part and looks for the next part below it, without going back
// to try another node of the same name. In "Panel_1/Button_2" the first slash is at 7, so the
// second search starts at 8, below the found Panel_1.
Node* findPath(Node* root, const std::string& path) {
    Node* at = root;
    size_t start = 0;
    while (at != nullptr && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Empty parts are skipped, so doubled, leading and trailing slashes change nothing.
        if (!name.empty())
            at = findBelow(at, name);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Still standing at the root means the path named nothing (empty or just slashes), which
    // counts as not found.
    return at == root ? nullptr : at;
}

// The centre is taken in the node's own space, (100, 50) for a 200 by 100 node, and then
// converted, because touches are sent in world coordinates.
Vec2 centreOf(const Node* node) {
    const Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Polls a check until it returns true. The check writes its reason into why_ while it waits, and
// the last reason ends up in the failure text.
class WaitStep : public DriverStep {
public:
    WaitStep(std::string what, std::function<bool(std::string&)> check)
        : what_(std::move(what)), check_(std::move(check)) {}
    Status update() override { return check_(why_) ? Status::DONE : Status::RUNNING; }
    std::string describe() const override { return what_; }
    std::string waitingFor() const override { return why_; }

private:
    std::string what_;
    std::function<bool(std::string&)> check_;
    std::string why_;
};

// Taps a node once the way is clear; until then each update leaves the step running, so the whole
// test is repeated on the next poll.
class TapStep : public DriverStep {
public:
    // `onScreen`: tap only while that screen runs; `unlessScreen`: done without a tap once that
    // screen runs. Either may be empty.
    // `unlessTouchable`: done without a tap once that node takes touches.
    TapStep(std::string path, std::string onScreen = {}, std::string unlessScreen = {},
            std::string unlessTouchable = {})
        : path_(std::move(path)),
          onScreen_(std::move(onScreen)),
          unlessScreen_(std::move(unlessScreen)),
          unlessTouchable_(std::move(unlessTouchable)) {}
    Status update() override {
        const std::string current = screen::currentName();
        // The two ways out come before the search for the node, so the step can finish even when
        // that node never appears. During a transition the current name is empty and cannot match
        // here.
        if (!unlessScreen_.empty() && current == unlessScreen_)
            return Status::DONE;
        if (!unlessTouchable_.empty() && screen::isTouchable(screen::find(unlessTouchable_)))
            return Status::DONE;
        if (!onScreen_.empty() && current != onScreen_) {
            why_ = current.empty() ? "a transition or no screen" : "screen " + quoted(current) + " shown";
            return Status::RUNNING;
        }
        Node* node = screen::find(path_);
        if (node == nullptr) {
            why_ = "not found";
            return Status::RUNNING;
        }
        if (!screen::isTouchable(node, &why_))
            return Status::RUNNING;
        // isTouchable does not notice a node lying on top; that shows when the touch is sent. The
        // attempt is then cancelled and repeated on the next poll, so the tap goes through once
        // the cover is gone.
        if (!screen::tapCentre(node)) {
            why_ = "covered by another node";
            return Status::RUNNING;
        }
        return Status::DONE;
    }
    // With both alternatives set this reads: tap on "A" or "B" or screen "S".
    std::string describe() const override {
        std::string what = "tap on " + quoted(path_);
        if (!onScreen_.empty())
            what += " of screen " + quoted(onScreen_);
        if (!unlessTouchable_.empty())
            what += " or " + quoted(unlessTouchable_);
        if (!unlessScreen_.empty())
            what += " or screen " + quoted(unlessScreen_);
        return what;
    }
    std::string waitingFor() const override { return why_; }

private:
    std::string path_;
    std::string onScreen_;
    std::string unlessScreen_;
    std::string unlessTouchable_;
    std::string why_;
};

// Runs its action once: it reports DONE straight away, and the script then drops it.
class ActionStep : public DriverStep {
public:
    ActionStep(std::string what, std::function<void()> action) : what_(std::move(what)), action_(std::move(action)) {}
    Status update() override {
        action_();
        return Status::DONE;
    }
    std::string describe() const override { return what_; }

private:
    std::string what_;
    std::function<void()> action_;
};

}  // namespace

// ---- what the driver sees ---------------------------------------------------------------------

namespace screen {

// An empty name covers both no scene and a transition, so waits for a named screen hold until the
// transition is over.
std::string currentName() {
    Director& director = Director::shared();
    Scene* running = director.getRunningScene();
    if (running == nullptr || director.isInTransition())
        return {};
    return running->getName();
}

// Unlike find, this tests the scene itself and leaves out the notification node.
Node* findIf(const std::function<bool(Node*)>& match) {
    std::function<Node*(Node*)> below = [&](Node* node) -> Node* {
        if (match(node))
            return node;
        for (Node* child : node->getChildren())
            if (Node* found = below(child))
                return found;
        return nullptr;
    };
    Scene* running = Director::shared().getRunningScene();
    return running != nullptr ? below(running) : nullptr;
}

// The overlay's own name is compared with the whole path, since findPath looks strictly below its
// root. Transitions are not considered here, so a node can be found while currentName is still
// empty.
Node* find(const std::string& path) {
    Director& director = Director::shared();
    if (Node* overlay = director.getNotificationNode()) {
        if (overlay->getName() == path)
            return overlay;
        if (Node* found = findPath(overlay, path))
            return found;
    }
    Scene* running = director.getRunningScene();
    return running != nullptr ? findPath(running, path) : nullptr;
}

bool isShown(const Node* node) {
    return node != nullptr && node->isRunning() && InputDispatcher::isVisibleOnScreen(node);
}

// The first obstacle found is the one reported; on success the reason is cleared, so no old one
// lingers. Nodes that are not widgets are refused because tapCentre relies on the widget's
// highlight.
bool isTouchable(Node* node, std::string* why) {
    auto fail = [why](const char* reason) {
        if (why != nullptr)
            *why = reason;
        return false;
    };
    if (node == nullptr)
        return fail("not found");
    if (!isShown(node))
        return fail("hidden");
    if (Director::shared().isInTransition())
        return fail("screen in transition");
    auto* widget = dynamic_cast<ui::Widget*>(node);
    if (widget == nullptr)
        return fail("not a widget");
    if (!widget->isEnabled())
        return fail("disabled");
    if (!widget->isTouchEnabled())
        return fail("not taking touches");
    if (node->getDisplayedOpacity() == 0)
        return fail("transparent");
    if (why != nullptr)
        why->clear();
    return true;
}

bool tapCentre(Node* node) {
    auto* widget = dynamic_cast<ui::Widget*>(node);
    if (widget == nullptr)
        return false;
    const Vec2 at = centreOf(node);
    InputDispatcher& input = InputDispatcher::shared();
    // Touch handlers may remove the node from the scene; the extra reference keeps node and widget
    // valid until the highlight is read and the touch is finished.
    node->retain();
    input.touchBegan(DRIVER_TOUCH_ID, at);
    // The widget claims a touch that reaches it by turning highlighted; a dialog or overlay on
    // top swallows the touch first, and then the tap must not count.
    const bool reached = widget->isHighlighted();
    if (reached) {
        input.touchEnded(DRIVER_TOUCH_ID, at);
    } else {
        input.touchCancelled(DRIVER_TOUCH_ID);
    }
    node->release();
    return reached;
}

}  // namespace screen

// ---- scripts ----------------------------------------------------------------------------------

DriverScript& DriverScript::add(DriverStepPtr step) {
    steps_.push_back(std::move(step));
    return *this;
}

// A timeout of 0 is stored as it is and replaced by the script's default when the step is polled.
DriverScript& DriverScript::waitScreen(const std::string& name, float timeout) {
    // The name is captured by value because the check runs long after this call, when the caller's
    // string may be gone.
    auto step = std::make_unique<WaitStep>("screen " + quoted(name), [name](std::string& why) {
        const std::string now = screen::currentName();
        if (now == name)
            return true;
        why = now.empty() ? "a transition or no screen" : "screen " + quoted(now) + " shown";
        return false;
    });
    step->timeout = timeout;
    return add(std::move(step));
}

DriverScript& DriverScript::tap(const std::string& path, float timeout) {
    auto step = std::make_unique<TapStep>(path);
    step->timeout = timeout;
    return add(std::move(step));
}

DriverScript& DriverScript::tapOnScreen(const std::string& screen, const std::string& path, float timeout) {
    auto step = std::make_unique<TapStep>(path, screen);
    step->timeout = timeout;
    return add(std::move(step));
}

DriverScript& DriverScript::tapUnlessScreen(const std::string& path, const std::string& screen, float timeout) {
    auto step = std::make_unique<TapStep>(path, std::string(), screen);
    step->timeout = timeout;
    return add(std::move(step));
}

DriverScript& DriverScript::tapUnlessShown(const std::string& path, const std::string& other, const std::string& screen,
                                           float timeout) {
    auto step = std::make_unique<TapStep>(path, std::string(), screen, other);
    step->timeout = timeout;
    return add(std::move(step));
}

// This asks for display alone, so it can succeed for a disabled widget, a node that is no widget,
// or during a transition, where a tap would still wait.
DriverScript& DriverScript::waitShown(const std::string& path, float timeout) {
    auto step = std::make_unique<WaitStep>(quoted(path) + " shown", [path](std::string& why) {
        Node* node = screen::find(path);
        if (screen::isShown(node))
            return true;
        why = node == nullptr ? "not found" : "hidden";
        return false;
    });
    step->timeout = timeout;
    return add(std::move(step));
}

// A missing node counts as gone, so this succeeds at once if the node has not appeared yet; wait
// for it to be shown first when that matters.
DriverScript& DriverScript::waitGone(const std::string& path, float timeout) {
    auto step = std::make_unique<WaitStep>(quoted(path) + " gone", [path](std::string& why) {
        if (!screen::isShown(screen::find(path)))
            return true;
        why = "still shown";
        return false;
    });
    step->timeout = timeout;
    return add(std::move(step));
}

// The condition gives no reason, so a failure carries just the text in what.
DriverScript& DriverScript::waitUntil(const std::string& what, std::function<bool()> condition, float timeout) {
    auto step =
        std::make_unique<WaitStep>(what, [condition = std::move(condition)](std::string&) { return condition(); });
    step->timeout = timeout;
    return add(std::move(step));
}

// Press and release go out in the same update, with no frame between them.
DriverScript& DriverScript::key(EventKeyboard::KeyCode code) {
    return add(std::make_unique<ActionStep>("key press", [code] {
        InputDispatcher::shared().keyPressed(code);
        InputDispatcher::shared().keyReleased(code);
    }));
}

DriverScript& DriverScript::call(const std::string& what, std::function<void()> action) {
    return add(std::make_unique<ActionStep>(what, std::move(action)));
}

// Polls the front step before charging it time, so a step satisfied on its last frame still
// succeeds. A failure is final: later calls return FAILED, even if steps are added.
DriverScript::Status DriverScript::update(float dt) {
    if (!failure_.empty())
        return Status::FAILED;
    // Steps that are already satisfied all complete in the same frame.
    while (!steps_.empty()) {
        DriverStep& step = *steps_.front();
        const Status status = step.update();
        if (status == Status::DONE) {
            steps_.pop_front();
            elapsed_ = 0;
            continue;
        }
        const float limit = step.timeout > 0 ? step.timeout : defaultTimeout_;
        const auto now = std::chrono::steady_clock::now();
        // Zero elapsed time marks a step that has just come to the front, so its real-time clock
        // starts here.
        if (elapsed_ == 0)
            stepStart_ = now;
        elapsed_ += dt;
        // Both limits must pass. With a limit of 30 s and a share of 0.1, the step needs more than
        // 30 s of game time and at least 3 s of real time; with a share of 0 this is true at once.
        const bool realTimeToo =
            std::chrono::duration<float>(now - stepStart_).count() >= limit * realTimeShare_;
        if (status == Status::FAILED || (elapsed_ > limit && realTimeToo)) {
            const std::string current = screen::currentName();
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", limit);
            // Gives, for example: timed out after 30.0 s waiting for tap on "Button_2" on screen
            // "Home" (hidden). The number is the limit, not the time measured.
            failure_ = "timed out after " + std::string(seconds) + " s waiting for " + step.describe() + " on screen " +
                       (current.empty() ? std::string("(none, or in transition)") : quoted(current));
            const std::string why = step.waitingFor();
            if (!why.empty())
                failure_ += " (" + why + ")";
            // Destroys the step that the reference points to, so its texts have to be read before
            // this.
            steps_.clear();
            return Status::FAILED;
        }
        return Status::RUNNING;
    }
    return Status::DONE;
}

// ---- the blocking driver ----------------------------------------------------------------------

bool ScreenDriver::runOne(DriverScript& script) {
    failure_.clear();
    script.setRealTimeShare(realTimeShare_);
    float dt = 0;
    for (;;) {
        const DriverScript::Status status = script.update(dt);
        if (status == DriverScript::Status::DONE)
            return true;
        if (status == DriverScript::Status::FAILED) {
            failure_ = script.failure();
            return false;
        }
        dt = clock_();
    }
}

// The script keeps its own default time-out here; the single-step calls below use the driver's.
bool ScreenDriver::run(DriverScript& script) {
    return runOne(script);
}

bool ScreenDriver::waitScreen(const std::string& name, float timeout) {
    DriverScript script(defaultTimeout_);
    // The builder returns a reference to the local script, which lives until runOne has finished.
    return runOne(script.waitScreen(name, timeout));
}

bool ScreenDriver::tap(const std::string& path, float timeout) {
    DriverScript script(defaultTimeout_);
    return runOne(script.tap(path, timeout));
}

bool ScreenDriver::waitShown(const std::string& path, float timeout) {
    DriverScript script(defaultTimeout_);
    return runOne(script.waitShown(path, timeout));
}

bool ScreenDriver::waitGone(const std::string& path, float timeout) {
    DriverScript script(defaultTimeout_);
    return runOne(script.waitGone(path, timeout));
}

bool ScreenDriver::waitUntil(const std::string& what, std::function<bool()> condition, float timeout) {
    DriverScript script(defaultTimeout_);
    return runOne(script.waitUntil(what, std::move(condition), timeout));
}

// The step is done on its first poll, so no frame passes here; call advance or a wait to let the
// game react.
bool ScreenDriver::key(EventKeyboard::KeyCode code) {
    DriverScript script(defaultTimeout_);
    return runOne(script.key(code));
}

// Runs whole frames and may overshoot: 0.1 s on a 0.04 s clock takes three frames, 0.12 s. Zero or
// less runs none. The clock must return positive times for the loop to end.
void ScreenDriver::advance(float seconds) {
    for (float passed = 0; passed < seconds;)
        passed += clock_();
}

}  // namespace engine::automation
