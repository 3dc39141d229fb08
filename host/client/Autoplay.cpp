#include "Autoplay.h"

#include <cstdio>

#include "ScreenDriver.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "scenes/ScreenRouter.h"

namespace client {
namespace {

constexpr char UPDATE_KEY[] = "client.autoplay";
// How long a screen may lack a node before TAP_OR_OPEN takes the router's way.
constexpr float MISSING_NODE_SECONDS = 3.f;
// The pause before each answer: long enough to read, inside the question's clock.
constexpr float THINK_MIN_SECONDS = 1.5f;
constexpr float THINK_MAX_SECONDS = 6.f;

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

AutoplayStep AutoplayStep::tapAnyUntil(std::string screen, std::vector<std::string> choices, std::string until,
                                       float timeoutSeconds) {
    AutoplayStep step{Kind::TAP_ANY_UNTIL, std::move(screen), "", timeoutSeconds};
    step.choices = std::move(choices);
    step.until = std::move(until);
    return step;
}

AutoplayStep AutoplayStep::tapOrOpen(std::string screen, std::string path, std::string opened, float timeoutSeconds) {
    AutoplayStep step{Kind::TAP_OR_OPEN, std::move(screen), std::move(path), timeoutSeconds};
    step.until = std::move(opened);
    return step;
}

AutoplayStep AutoplayStep::reportLine(std::function<std::string()> report) {
    AutoplayStep step{Kind::REPORT, "", "", 0.f};
    step.report = std::move(report);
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
        case Kind::TAP_ANY_UNTIL:
            return "screen " + until + " did not come within " + seconds + " of tapping on screen " + screen;
        case Kind::REPORT:
            return "the report did not run";
        case Kind::TAP_OR_OPEN:
            return path + " on screen " + screen + " was not tappable within " + seconds;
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
            case AutoplayStep::Kind::TAP_ANY_UNTIL:
                if (screen == step.until) {
                    met = true;
                } else if (screen == step.screen) {
                    std::vector<engine::Node*> tappable;
                    for (const std::string& choice : step.choices) {
                        engine::Node* node = findNodeByPath(director.getRunningScene(), choice);
                        if (isTappable(node))
                            tappable.push_back(node);
                    }
                    if (tappable.empty()) {
                        thinking_ = -1.f;
                    } else if (thinking_ < 0.f) {
                        thinking_ =
                            std::uniform_real_distribution<float>(THINK_MIN_SECONDS, THINK_MAX_SECONDS)(random_);
                    } else if ((thinking_ -= dt) <= 0.f) {
                        thinking_ = -1.f;
                        std::uniform_int_distribution<size_t> pick(0, tappable.size() - 1);
                        tapNode(tappable[pick(random_)]);
                    }
                }
                break;
            case AutoplayStep::Kind::TAP_OR_OPEN:
                if (screen == step.screen) {
                    engine::Node* node = findNodeByPath(director.getRunningScene(), step.path);
                    if (isTappable(node)) {
                        tapNode(node);
                        met = true;
                    } else if (node == nullptr && waited_ >= MISSING_NODE_SECONDS) {
                        output_("autoplay: no " + step.path + " on screen " + screen + "; opening " + step.until);
                        ScreenRouter::shared().go(step.until, ScreenTransition::SLIDE_FROM_RIGHT, 0.3f);
                        met = true;
                    }
                }
                break;
            case AutoplayStep::Kind::REPORT:
                output_(step.report ? step.report() : std::string());
                met = true;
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
        if (step.kind != AutoplayStep::Kind::AWAIT_SCREEN) {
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
