#include "Autoplay.h"

#include <cstdio>

#include "ScreenDriver.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace client {
namespace {

constexpr char UPDATE_KEY[] = "client.autoplay";

}  // namespace

AutoplayStep AutoplayStep::awaitScreen(std::string screen, float timeoutSeconds) {
    return {Kind::AWAIT_SCREEN, std::move(screen), "", timeoutSeconds};
}

AutoplayStep AutoplayStep::tap(std::string screen, std::string path, float timeoutSeconds) {
    return {Kind::TAP, std::move(screen), std::move(path), timeoutSeconds};
}

AutoplayStep AutoplayStep::tapUnlessScreen(std::string path, std::string screen, float timeoutSeconds) {
    return {Kind::TAP_UNLESS_SCREEN, std::move(screen), std::move(path), timeoutSeconds};
}

AutoplayStep AutoplayStep::waitUntil(std::string what, std::function<bool()> condition, float timeoutSeconds) {
    AutoplayStep step{Kind::WAIT_UNTIL, "", std::move(what), timeoutSeconds};
    step.condition = std::move(condition);
    return step;
}

AutoplayStep AutoplayStep::run(std::string screen, std::string what, std::function<bool()> action,
                               float timeoutSeconds) {
    AutoplayStep step{Kind::RUN, std::move(screen), std::move(what), timeoutSeconds};
    step.action = std::move(action);
    return step;
}

std::string AutoplayStep::describe() const {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g s", static_cast<double>(timeoutSeconds));
    switch (kind) {
        case Kind::AWAIT_SCREEN:
            return "screen " + screen + " did not come within " + seconds;
        case Kind::TAP:
            return path + " on screen " + screen + " was not tappable within " + seconds;
        case Kind::TAP_UNLESS_SCREEN:
            return "neither " + path + " was tappable nor screen " + screen + " came within " + seconds;
        case Kind::WAIT_UNTIL:
            return path + " did not happen within " + seconds;
        case Kind::RUN:
            return path + " on screen " + screen + " could not be done within " + seconds;
    }
    return "";
}

Autoplay::Autoplay(AutoplayPlan plan, Output output, std::function<void(Result)> finished)
    : plan_(std::move(plan)), output_(std::move(output)), finished_(std::move(finished)) {}

Autoplay::~Autoplay() {
    stopWatching();
}

void Autoplay::start() {
    engine::Director& director = engine::Director::shared();
    observer_ = director.addSceneEnteredObserver([this](engine::Scene* scene) { onScreenEntered(scene->getName()); });
    director.getScheduler()->schedule([this](float dt) { update(dt); }, this, 0.f, false, UPDATE_KEY);
    scheduled_ = true;
    if (engine::Director::shared().getRunningScene() != nullptr && !director.isInTransition()) {
        onScreenEntered(runningScreenName());
    }
}

void Autoplay::stopWatching() {
    engine::Director& director = engine::Director::shared();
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
    if (result_ != Result::RUNNING) {
        return;
    }
    // Several steps may be met in one frame (a tap, then the screen that was already there).
    while (step_ < plan_.size()) {
        const AutoplayStep& step = plan_[step_];
        engine::Director& director = engine::Director::shared();
        const bool settled = !director.isInTransition();
        const std::string screen = settled ? runningScreenName() : std::string();
        bool met = false;
        switch (step.kind) {
            case AutoplayStep::Kind::AWAIT_SCREEN:
                met = screen == step.screen;
                break;
            case AutoplayStep::Kind::TAP:
                if (screen == step.screen) {
                    engine::Node* node = findNodeByPath(director.getRunningScene(), step.path);
                    if (isTappable(node)) {
                        tapNode(node);
                        met = true;
                    }
                }
                break;
            case AutoplayStep::Kind::WAIT_UNTIL:
                met = step.condition && step.condition();
                break;
            case AutoplayStep::Kind::RUN:
                met = screen == step.screen && step.action && step.action();
                break;
            case AutoplayStep::Kind::TAP_UNLESS_SCREEN:
                if (screen == step.screen) {
                    met = true;
                } else if (settled) {
                    engine::Node* node = findNodeByPath(director.getRunningScene(), step.path);
                    if (isTappable(node)) {
                        tapNode(node);
                        met = true;
                    }
                }
                break;
        }
        if (!met) {
            waited_ += dt;
            if (waited_ > step.timeoutSeconds) {
                finish(Result::FAILED, step.describe());
            }
            return;
        }
        ++step_;
        waited_ = 0.f;
        dt = 0.f;
        if (step.kind != AutoplayStep::Kind::AWAIT_SCREEN && step.kind != AutoplayStep::Kind::WAIT_UNTIL) {
            // A tap's effect shows in later frames.
            break;
        }
    }
    if (step_ >= plan_.size()) {
        finish(Result::DONE, "");
    }
}

void Autoplay::finish(Result result, const std::string& reason) {
    result_ = result;
    output_(result == Result::DONE ? std::string("autoplay: done") : "autoplay: failed: " + reason);
    stopWatching();
    if (finished_) {
        finished_(result);
    }
}

}  // namespace client
