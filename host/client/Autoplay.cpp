/*
 * Plays a plan by turning its step records into entries of one DriverScript and advancing that
 * script frame by frame. The factories fill the records, the constructor translates them in plan
 * order, and start() hooks the object to scene changes and the scheduler. From then on update()
 * moves the game clock and the script until the script is done or has failed, and finish() reports
 * and unhooks. The steps defined here and the snapshot callbacks read that clock inside the
 * Autoplay object, so it must outlive the script's run and stay at its address.
 */
#include "Autoplay.h"

#include <memory>
#include <random>

#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace client {
namespace {

constexpr char UPDATE_KEY[] = "client.autoplay";

namespace screen = engine::automation::screen;

// On one screen, taps the first of two nodes that takes touches (a list whose entry in use
// cannot be tapped).
class TapAnyStep : public engine::automation::DriverStep {
public:
    TapAnyStep(std::string screen, std::string first, std::string second)
        : screen_(std::move(screen)), first_(std::move(first)), second_(std::move(second)) {}
    Status update() override {
        if (screen::currentName() != screen_) return Status::RUNNING;
        for (const std::string* path : {&first_, &second_}) {
            engine::Node* node = screen::find(*path);
            // A tap that does not succeed falls through to the second path in the same frame; if
            // neither works, the step tries again next frame.
            if (node != nullptr && screen::isTouchable(node) && screen::tapCentre(node)) return Status::DONE;
        }
        return Status::RUNNING;
    }
    std::string describe() const override {
        return "tap on \"" + first_ + "\" or \"" + second_ + "\" on screen " + screen_;
    }

private:
    std::string screen_, first_, second_;
};

// On one screen, taps whichever of the choices takes touches once it has for the reading time
// (the server refuses instant answers), again for every new question, until `until` takes
// touches.
class TapAnyUntilStep : public engine::automation::DriverStep {
public:
    TapAnyUntilStep(std::string screen, std::vector<std::string> choices, std::string until, float readSeconds,
                    const float* clock)
        : screen_(std::move(screen)), choices_(std::move(choices)), until_(std::move(until)),
          readSeconds_(readSeconds), clock_(clock) {}
    Status update() override {
        if (screen::currentName() != screen_) return Status::RUNNING;
        engine::Node* until = screen::find(until_);
        // Tested before the choices, so no further answer is tapped once the awaited node takes
        // touches.
        if (until != nullptr && screen::isTouchable(until)) return Status::DONE;
        engine::Node* choice = nullptr;
        // List order is the priority: the first touchable choice is the one tapped.
        for (const std::string& path : choices_) {
            engine::Node* node = screen::find(path);
            if (node != nullptr && screen::isTouchable(node)) {
                choice = node;
                break;
            }
        }
        if (choice == nullptr) {
            // The reading time must be unbroken: a frame on this screen without a touchable choice
            // starts it over.
            readingSince_ = -1.f;
        } else if (readingSince_ < 0.f) {
            // With a reading time of 2 s, choices that become touchable at clock 10 are tapped on
            // the first frame at or past 12. A tap that fails keeps the start time, so it is
            // retried on the next frame.
            readingSince_ = *clock_;
        } else if (*clock_ - readingSince_ >= readSeconds_ && screen::tapCentre(choice)) {
            readingSince_ = -1.f;
        }
        return Status::RUNNING;
    }
    std::string describe() const override { return "\"" + until_ + "\" after answering"; }

private:
    std::string screen_;
    std::vector<std::string> choices_;
    std::string until_;
    float readSeconds_;
    // Borrowed from the Autoplay that owns the script; its current value is read through the
    // pointer each frame.
    const float* clock_;
    // Game time at which the choices became touchable; negative while no reading is being timed.
    float readingSince_ = -1.f;
};

// On one screen, keeps tapping one of several nodes (at random among those that take touches),
// each after a pause as a person reads, until another screen comes: the answers of a duel,
// spread over the clock.
class AnswerUntilScreenStep : public engine::automation::DriverStep {
public:
    // The pause before each tap: long enough to read, inside a question's clock.
    static constexpr float THINK_MIN_SECONDS = 1.5f;
    static constexpr float THINK_MAX_SECONDS = 6.f;

    AnswerUntilScreenStep(std::string screen, std::vector<std::string> choices, std::string until, const float* clock)
        : screen_(std::move(screen)), choices_(std::move(choices)), until_(std::move(until)), clock_(clock) {}
    Status update() override {
        const std::string current = screen::currentName();
        // Comes before the test of the own screen, because the awaited screen is a different one
        // and would otherwise count as still waiting.
        if (current == until_) return Status::DONE;
        if (current != screen_) return Status::RUNNING;
        // Collected anew each frame, so no node pointer is kept while the scene may change.
        std::vector<engine::Node*> tappable;
        for (const std::string& path : choices_) {
            engine::Node* node = screen::find(path);
            if (node != nullptr && screen::isTouchable(node)) tappable.push_back(node);
        }
        if (tappable.empty()) {
            // Drops a drawn time when nothing can be tapped, so the next set of answers gets a
            // full pause of its own.
            tapAt_ = -1.f;
        } else if (tapAt_ < 0.f) {
            // Drawn once and kept until it is reached: drawn at clock 20, the tap falls between
            // 21.5 and 26.
            tapAt_ = *clock_ + std::uniform_real_distribution<float>(THINK_MIN_SECONDS, THINK_MAX_SECONDS)(random_);
        } else if (*clock_ >= tapAt_) {
            // Cleared whatever the tap returns, so a tap that misses is followed by a fresh pause,
            // not by a retry on the next frame.
            tapAt_ = -1.f;
            screen::tapCentre(tappable[std::uniform_int_distribution<size_t>(0, tappable.size() - 1)(random_)]);
        }
        return Status::RUNNING;
    }
    std::string describe() const override { return "screen " + until_ + " while answering on screen " + screen_; }

private:
    std::string screen_;
    std::vector<std::string> choices_;
    std::string until_;
    const float* clock_;
    float tapAt_ = -1.f;  // game time of the next tap; < 0: not drawn
    std::mt19937 random_{std::random_device{}()};
};

// A step of `kind` with its common fields; the factories below add the rest.
AutoplayStep makeStep(AutoplayStep::Kind kind, std::string screen, std::string path, float timeoutSeconds,
                      std::string other = {}) {
    AutoplayStep step;
    step.kind = kind;
    step.screen = std::move(screen);
    step.path = std::move(path);
    step.timeoutSeconds = timeoutSeconds;
    step.other = std::move(other);
    return step;
}

}  // namespace

AutoplayStep AutoplayStep::answerUntilScreen(std::string screen, std::vector<std::string> choices, std::string until,
                                             float timeoutSeconds) {
    // The path stays empty: this kind keeps its end condition, a screen name, in `until`.
    AutoplayStep step = makeStep(Kind::ANSWER_UNTIL_SCREEN, std::move(screen), "", timeoutSeconds);
    step.choices = std::move(choices);
    step.until = std::move(until);
    return step;
}

AutoplayStep AutoplayStep::reportLine(std::function<std::string()> report) {
    // The time-out is 0 because the constructor turns this kind into a script call and does not
    // read it.
    AutoplayStep step = makeStep(Kind::REPORT, "", "", 0.f);
    step.report = std::move(report);
    return step;
}

AutoplayStep AutoplayStep::awaitScreen(std::string screen, float timeoutSeconds) {
    return makeStep(Kind::AWAIT_SCREEN, std::move(screen), "", timeoutSeconds);
}

AutoplayStep AutoplayStep::tap(std::string screen, std::string path, float timeoutSeconds) {
    return makeStep(Kind::TAP, std::move(screen), std::move(path), timeoutSeconds);
}

AutoplayStep AutoplayStep::tapUnlessScreen(std::string path, std::string screen, float timeoutSeconds) {
    // The public factory takes the path first, makeStep the screen first. Both are strings, so the
    // compiler would not catch a swap.
    return makeStep(Kind::TAP_UNLESS_SCREEN, std::move(screen), std::move(path), timeoutSeconds);
}

AutoplayStep AutoplayStep::tapUnlessShown(std::string path, std::string other, std::string screen,
                                          float timeoutSeconds) {
    return makeStep(Kind::TAP_UNLESS_SHOWN, std::move(screen), std::move(path), timeoutSeconds, std::move(other));
}

AutoplayStep AutoplayStep::waitUntil(std::string what, std::function<bool()> condition, float timeoutSeconds) {
    AutoplayStep step = makeStep(Kind::WAIT_UNTIL, "", std::move(what), timeoutSeconds);
    step.condition = std::move(condition);
    return step;
}

AutoplayStep AutoplayStep::call(std::string what, std::function<void()> action) {
    AutoplayStep step = makeStep(Kind::CALL, "", std::move(what), 0.f);
    step.action = std::move(action);
    return step;
}

AutoplayStep AutoplayStep::tapAny(std::string screen, std::string path, std::string other, float timeoutSeconds) {
    return makeStep(Kind::TAP_ANY, std::move(screen), std::move(path), timeoutSeconds, std::move(other));
}

AutoplayStep AutoplayStep::snapshot(std::string screen, std::string name, float settleSeconds) {
    // The 30 s bound the wait for the screen. The settling wait gets them on top of its own
    // length, so 2 s of settling may take up to 32.
    AutoplayStep step = makeStep(Kind::SNAPSHOT, std::move(screen), std::move(name), 30.f);
    step.settleSeconds = settleSeconds;
    return step;
}

AutoplayStep AutoplayStep::tapAnyUntil(std::string screen, std::vector<std::string> choices, float readSeconds,
                                       std::string untilPath, float timeoutSeconds) {
    AutoplayStep step = makeStep(Kind::TAP_ANY_UNTIL, std::move(screen), std::move(untilPath), timeoutSeconds);
    // This kind reuses two fields: settleSeconds holds the reading time, and path the node that
    // ends the answering.
    step.settleSeconds = readSeconds;
    step.choices = std::move(choices);
    return step;
}

// Each record becomes one script entry, except a snapshot, which becomes four. What the entries
// need later is copied into them or reached through `this`, as the plan itself is gone once the
// constructor returns.
Autoplay::Autoplay(AutoplayPlan plan, Output output, std::function<void(Result)> finished)
    : output_(std::move(output)), finished_(std::move(finished)) {
    for (const AutoplayStep& step : plan) {
        switch (step.kind) {
            case AutoplayStep::Kind::AWAIT_SCREEN:
                script_.waitScreen(step.screen, step.timeoutSeconds);
                break;
            case AutoplayStep::Kind::TAP:
                script_.tapOnScreen(step.screen, step.path, step.timeoutSeconds);
                break;
            case AutoplayStep::Kind::TAP_UNLESS_SCREEN:
                script_.tapUnlessScreen(step.path, step.screen, step.timeoutSeconds);
                break;
            case AutoplayStep::Kind::TAP_UNLESS_SHOWN:
                script_.tapUnlessShown(step.path, step.other, step.screen, step.timeoutSeconds);
                break;
            case AutoplayStep::Kind::WAIT_UNTIL:
                script_.waitUntil(step.path, step.condition, step.timeoutSeconds);
                break;
            case AutoplayStep::Kind::CALL:
                script_.call(step.path, step.action);
                break;
            case AutoplayStep::Kind::TAP_ANY: {
                auto tapAny = std::make_unique<TapAnyStep>(step.screen, step.path, step.other);
                // Set before the move below, which leaves tapAny empty.
                tapAny->timeout = step.timeoutSeconds;
                script_.add(std::move(tapAny));
                break;
            }
            case AutoplayStep::Kind::TAP_ANY_UNTIL: {
                // The step gets the address of clock_, not its value, since the clock is still 0
                // while the script is being built.
                auto answering = std::make_unique<TapAnyUntilStep>(step.screen, step.choices, step.path,
                                                                   step.settleSeconds, &clock_);
                answering->timeout = step.timeoutSeconds;
                script_.add(std::move(answering));
                break;
            }
            case AutoplayStep::Kind::ANSWER_UNTIL_SCREEN: {
                auto answering = std::make_unique<AnswerUntilScreenStep>(step.screen, step.choices, step.until, &clock_);
                answering->timeout = step.timeoutSeconds;
                script_.add(std::move(answering));
                break;
            }
            case AutoplayStep::Kind::REPORT:
                // The report text is produced when the script reaches this entry, so it shows the
                // state at that moment. An empty function prints nothing.
                script_.call("report", [this, report = step.report] {
                    if (report) output_(report());
                });
                break;
            case AutoplayStep::Kind::SNAPSHOT: {
                // The screen, then the settling time on it, then the picture.
                auto since = std::make_shared<float>(0.f);
                // The time-out covers only the arrival on the screen; settling is timed by the
                // entries that follow.
                script_.waitScreen(step.screen, step.timeoutSeconds);
                // Notes the arrival time in a float shared with the next entry. A shared pointer
                // is needed because both callbacks outlive this scope.
                script_.call("settle", [this, since] { *since = clock_; });
                // Arriving at clock 12 with 0.1 s of settling, the wait ends on the first frame at
                // or past 12.1.
                script_.waitUntil(
                    "the picture " + step.path,
                    [this, since, settle = step.settleSeconds] { return clock_ - *since >= settle; },
                    step.settleSeconds + step.timeoutSeconds);
                script_.call("picture " + step.path, [this, name = step.path] {
                    // The sink is looked up when the entry runs, so it can be set after
                    // construction. Without one the entry does nothing and the plan goes on.
                    if (snapshotSink_) snapshotSink_(name);
                });
                break;
            }
        }
    }
}

// The scene observer and the scheduled update capture `this`, so both must be gone before the
// object is.
Autoplay::~Autoplay() {
    stopWatching();
}

// Meant to be called once: observer_ has room for a single registration, the one stopWatching()
// removes.
void Autoplay::start() {
    engine::Director& director = engine::Director::shared();
    observer_ = director.addSceneEnteredObserver([this](engine::Scene* scene) { onScreenEntered(scene->getName()); });
    // The key and `this` together identify the entry; stopWatching() must pass the same pair to
    // remove it.
    director.getScheduler()->schedule([this](float dt) { update(dt); }, this, 0.f, false, UPDATE_KEY);
    scheduled_ = true;
    // A scene that is already running was entered before the observer existed, so its line is
    // printed here. During a transition nothing is printed at this point.
    if (engine::Director::shared().getRunningScene() != nullptr && !director.isInTransition()) {
        onScreenEntered(engine::automation::screen::currentName());
    }
}

void Autoplay::stopWatching() {
    engine::Director& director = engine::Director::shared();
    // An id of 0 means not registered. This guard and the one on scheduled_ make repeated calls
    // harmless, as when the destructor runs after finish().
    if (observer_ != 0) {
        director.removeSceneEnteredObserver(observer_);
        observer_ = 0;
    }
    if (scheduled_) {
        director.getScheduler()->unschedule(UPDATE_KEY, this);
        scheduled_ = false;
    }
}

void Autoplay::onScreenEntered(const std::string& name) {
    output_("screen: " + name);
}

void Autoplay::update(float dt) {
    // Keeps a direct call after the end from advancing the script or finishing a second time.
    if (result_ != Result::RUNNING) {
        return;
    }
    // The clock moves before the script, so steps that read it see this frame's time.
    clock_ += dt;
    switch (script_.update(dt)) {
        case engine::automation::DriverScript::Status::DONE:
            finish(Result::DONE, "");
            break;
        case engine::automation::DriverScript::Status::FAILED:
            finish(Result::FAILED, script_.failure());
            break;
        case engine::automation::DriverScript::Status::RUNNING:
            break;
    }
}

void Autoplay::finish(Result result, const std::string& reason) {
    // Set first, so result() already gives the outcome inside the output and finished callbacks,
    // and a nested update() returns at once.
    result_ = result;
    output_(result == Result::DONE ? std::string("autoplay: done") : "autoplay: failed: " + reason);
    stopWatching();
    if (finished_) {
        // Runs last, after the final line is printed and the watching has stopped, so the receiver
        // finds the run fully ended.
        finished_(result);
    }
}

}  // namespace client
