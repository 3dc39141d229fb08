// Plays the screens the way a person does, for the screen tests and the client's autoplay: a
// node is named by its path of node names below the running screen, every tap first waits until
// that node is on display and takes touches, and a wait that runs out fails with the path and
// the screen's name.
//
// Two ways to use it, on one set of steps:
// - a DriverScript is polled once a frame (the application's loop calls update(dt)); it never
//   blocks, so the real loop keeps drawing while it waits;
// - a ScreenDriver runs the same steps to their end at once, advancing a clock it is given (the
//   tests' hand-advanced frames).
//
// Paths: "Panel_1/Button_2" looks for "Panel_1" anywhere below the running scene, then for
// "Button_2" anywhere below that. The node shown above every scene (the busy overlay, the
// no-signal overlay) is searched first. A screen's name is its scene's name ("Splash", "Home");
// during a transition there is no current screen.
// Main thread only.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/input/EventKeyboard.h"

namespace engine {
class Node;
}

namespace engine::automation {

// What the driver can see of the screens, without waiting.
namespace screen {

// The running scene's name, or "" during a transition or with no scene.
std::string currentName();
// The first node matching the path, or null.
Node* find(const std::string& path);
// The first node of the running scene (depth first, the scene itself included) that `match`
// accepts, or null.
Node* findIf(const std::function<bool(Node*)>& match);
// The first node of kind T in the running scene (a screen layer, a guide over it), or null.
template <typename T>
T* findOfKind() {
    return static_cast<T*>(findIf([](Node* node) { return dynamic_cast<T*>(node) != nullptr; }));
}
// Whether a tap at the node's centre would reach it now; when not, `why` says what stands in
// the way ("hidden", "disabled", "covered", ...).
bool isTouchable(Node* node, std::string* why = nullptr);
// The node is on display (it and its parents visible, and running).
bool isShown(const Node* node);
// A touch at the node's centre, through the input dispatcher. True when the node took it and
// the release counted as a tap; otherwise the touch is cancelled, so nothing below is clicked.
bool tapCentre(Node* node);

}  // namespace screen

// One thing to wait for or do. update() is called once a frame until it returns DONE or FAILED.
class DriverStep {
public:
    enum class Status { RUNNING, DONE, FAILED };

    virtual ~DriverStep() = default;
    virtual Status update() = 0;
    // What the step waits for, for the failure message ("tap on \"Button_2\"").
    virtual std::string describe() const = 0;
    // Why it is still waiting, for the failure message ("hidden"); may be empty.
    virtual std::string waitingFor() const { return {}; }

    float timeout = 0;  // seconds; 0 takes the script's default
};

using DriverStepPtr = std::unique_ptr<DriverStep>;

// Steps run one after another, each within its time-out, which is game time.
class DriverScript {
public:
    using Status = DriverStep::Status;
    static constexpr float DEFAULT_TIMEOUT = 30.f;

    explicit DriverScript(float defaultTimeout = DEFAULT_TIMEOUT) : defaultTimeout_(defaultTimeout) {}

    // Waits until the named screen is the running one, with its entry transition over.
    DriverScript& waitScreen(const std::string& name, float timeout = 0);
    // Waits until the node is shown and takes touches, then taps its centre.
    DriverScript& tap(const std::string& path, float timeout = 0);
    // The same, only while the named screen is the running one.
    DriverScript& tapOnScreen(const std::string& screen, const std::string& path, float timeout = 0);
    // Taps the node once it takes touches, or goes on without a tap when the named screen comes
    // first (a button a screen shows only sometimes: the login buttons of a first start).
    DriverScript& tapUnlessScreen(const std::string& path, const std::string& screen, float timeout = 0);
    // Taps the node once it takes touches, or goes on without a tap when `other` takes touches
    // or the named screen comes first (a dialog that shows only on a first start).
    DriverScript& tapUnlessShown(const std::string& path, const std::string& other, const std::string& screen,
                                 float timeout = 0);
    // Waits until the node is on display.
    DriverScript& waitShown(const std::string& path, float timeout = 0);
    // Waits until the node is missing or not on display.
    DriverScript& waitGone(const std::string& path, float timeout = 0);
    // Waits for any condition; `what` names it in a failure.
    DriverScript& waitUntil(const std::string& what, std::function<bool()> condition, float timeout = 0);
    // A press and release of a key (the back key: EventKeyboard::KeyCode::KEY_BACK).
    DriverScript& key(EventKeyboard::KeyCode code);
    // Runs once, in order with the other steps.
    DriverScript& call(const std::string& what, std::function<void()> action);
    DriverScript& add(DriverStepPtr step);

    // On a hand clock that runs faster than real time, a step may also have to wait this share
    // of its time-out in real time before it gives up: what it waits for may be the work of other
    // threads and processes (a server, a download, a picture decoded) that a loaded machine slows
    // down. 0 (the default): game time alone.
    void setRealTimeShare(float share) { realTimeShare_ = share; }
    // One frame: `dt` seconds have passed since the last call.
    Status update(float dt);
    bool finished() const { return steps_.empty() && failure_.empty(); }
    // Empty unless the script failed: what was awaited, on which screen, for how long.
    const std::string& failure() const { return failure_; }
    size_t remaining() const { return steps_.size(); }

private:
    std::deque<DriverStepPtr> steps_;
    float defaultTimeout_;
    float elapsed_ = 0;  // in the current step
    float realTimeShare_ = 0;
    std::chrono::steady_clock::time_point stepStart_{};  // real time the current step began
    std::string failure_;
};

// Runs steps to their end at once on a clock it advances itself.
class ScreenDriver {
public:
    // Advances the game by one frame and returns the seconds that passed (tests: one
    // Director::mainLoop of a fixed step).
    using Clock = std::function<float()>;

    explicit ScreenDriver(Clock clock, float defaultTimeout = DriverScript::DEFAULT_TIMEOUT)
        : clock_(std::move(clock)), defaultTimeout_(defaultTimeout) {}

    bool waitScreen(const std::string& name, float timeout = 0);
    bool tap(const std::string& path, float timeout = 0);
    bool waitShown(const std::string& path, float timeout = 0);
    bool waitGone(const std::string& path, float timeout = 0);
    bool waitUntil(const std::string& what, std::function<bool()> condition, float timeout = 0);
    bool key(EventKeyboard::KeyCode code);
    // Runs a whole script.
    bool run(DriverScript& script);
    // Lets `seconds` of game time pass.
    void advance(float seconds);

    // The real-time share of every script it runs (DriverScript::setRealTimeShare).
    void setRealTimeShare(float share) { realTimeShare_ = share; }

    // The last failure, empty after a success.
    const std::string& failure() const { return failure_; }

private:
    bool runOne(DriverScript& script);

    Clock clock_;
    float defaultTimeout_;
    float realTimeShare_ = 0;
    std::string failure_;
};

}  // namespace engine::automation
