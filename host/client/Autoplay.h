// The autoplay: plays a plan through the screens by itself, as a person would. A plan is a
// list of steps (wait for a screen, tap a node once it is on screen and takes touches, tap a
// node unless a screen comes first), run one after the other in the main loop by the engine's
// screen driver (the one the screen tests use), each with its own time-out. It prints
// "screen: NAME" for every screen change (the running scene's node name), and at the end
// "autoplay: done" or "autoplay: failed: REASON" (the driver's: what it waited for, on which
// screen, and what stood in the way).
//
// Plans live in one registry (autoplayPlans()); a new plan is a new entry there.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/automation/ScreenDriver.h"

namespace client {

struct AutoplayStep {
    enum class Kind {
        AWAIT_SCREEN,       // `screen` is the running scene
        TAP,                // `path` is tappable on `screen`: tap it
        TAP_UNLESS_SCREEN,  // tap `path` when it is tappable, or go on when `screen` comes first
        TAP_UNLESS_SHOWN,   // the same, and go on without a tap when `other` is tappable first
        TAP_ANY,            // on `screen`, tap `path` when it is tappable, else `other`
        SNAPSHOT,           // on `screen`, after `settleSeconds`, hand `path` (a picture name) to the snapshot sink
        TAP_ANY_UNTIL,      // on `screen`, tap one of `choices` once it has taken touches for
                            // `settleSeconds`, again and again, until `path` takes touches
        WAIT_UNTIL,         // `condition` holds (`path` names what it waits for)
        CALL,               // runs `action` once (`path` names what it does)
    };
    Kind kind = Kind::AWAIT_SCREEN;
    std::string screen;
    std::string path;
    float timeoutSeconds = 30.f;
    std::string other;
    float settleSeconds = 0.f;
    std::vector<std::string> choices;
    std::function<bool()> condition;
    std::function<void()> action;

    static AutoplayStep awaitScreen(std::string screen, float timeoutSeconds);
    static AutoplayStep tap(std::string screen, std::string path, float timeoutSeconds);
    static AutoplayStep tapUnlessScreen(std::string path, std::string screen, float timeoutSeconds);
    static AutoplayStep tapUnlessShown(std::string path, std::string other, std::string screen, float timeoutSeconds);
    static AutoplayStep tapAny(std::string screen, std::string path, std::string other, float timeoutSeconds);
    // A picture of what shows once the animations have settled (dialogs, tabs).
    static AutoplayStep snapshot(std::string screen, std::string name, float settleSeconds);
    // Answers question after question (each read for `readSeconds`) until `untilPath` comes.
    static AutoplayStep tapAnyUntil(std::string screen, std::vector<std::string> choices, float readSeconds,
                                    std::string untilPath, float timeoutSeconds);
    static AutoplayStep waitUntil(std::string what, std::function<bool()> condition, float timeoutSeconds);
    static AutoplayStep call(std::string what, std::function<void()> action);
};

using AutoplayPlan = std::vector<AutoplayStep>;

// Every plan by name.
const std::map<std::string, AutoplayPlan>& autoplayPlans();
std::vector<std::string> autoplayPlanNames();

class Autoplay {
public:
    using Output = std::function<void(const std::string& line)>;
    enum class Result { RUNNING, DONE, FAILED };

    // `output` receives each line (without the newline); `finished` runs once at the end.
    Autoplay(AutoplayPlan plan, Output output, std::function<void(Result)> finished);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Starts watching the screen changes and advancing the plan every frame.
    void start();
    // One frame of the plan; start() schedules it, tests may call it directly.
    void update(float dt);
    Result result() const { return result_; }
    // Receives the names of the snapshot steps (the client writes them as screenshots).
    void setSnapshotSink(std::function<void(const std::string& name)> sink) { snapshotSink_ = std::move(sink); }

private:
    void onScreenEntered(const std::string& name);
    void finish(Result result, const std::string& reason);
    void stopWatching();

    engine::automation::DriverScript script_;
    Output output_;
    std::function<void(Result)> finished_;
    std::function<void(const std::string&)> snapshotSink_;
    float clock_ = 0.f;  // game time since the start, for the snapshot steps' settling
    Result result_ = Result::RUNNING;
    int observer_ = 0;
    bool scheduled_ = false;
};

}  // namespace client
