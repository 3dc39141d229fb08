#include "Autoplay.h"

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

AutoplayStep AutoplayStep::tapUnlessShown(std::string path, std::string other, std::string screen,
                                          float timeoutSeconds) {
    return {Kind::TAP_UNLESS_SHOWN, std::move(screen), std::move(path), timeoutSeconds, std::move(other)};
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
            case AutoplayStep::Kind::RUN: {
                // Tried once a frame while its screen is the running one, until it reports done.
                auto action = step.action;
                const std::string screen = step.screen;
                script_.waitUntil(step.path + " on screen " + screen,
                                  [action, screen] {
                                      return engine::automation::screen::currentName() == screen && action &&
                                             action();
                                  },
                                  step.timeoutSeconds);
                break;
            }
        }
    }
}

Autoplay::~Autoplay() {
    stopWatching();
}

void Autoplay::start() {
    engine::Director& director = engine::Director::shared();
    observer_ = director.addSceneEnteredObserver([this](engine::Scene* scene) { onScreenEntered(scene->getName()); });
    director.getScheduler()->schedule([this](float dt) { update(dt); }, this, 0.f, false, UPDATE_KEY);
    scheduled_ = true;
    if (engine::Director::shared().getRunningScene() != nullptr && !director.isInTransition()) {
        onScreenEntered(engine::automation::screen::currentName());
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
    result_ = result;
    output_(result == Result::DONE ? std::string("autoplay: done") : "autoplay: failed: " + reason);
    stopWatching();
    if (finished_) {
        finished_(result);
    }
}

}  // namespace client
