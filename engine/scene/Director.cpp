/*
 * Runs the frame loop and moves scenes between two slots: nextScene_ for the requested one and
 * runningScene_ for the current one, each holding a retained reference when filled. replaceScene
 * only fills the first; switchToNextScene empties it and sends the exit and entry hooks. A
 * TransitionScene occupies the running slot itself until completeTransition puts its incoming
 * scene there, and the observers are told at that point. computeGeometry derives the window size,
 * visible area and scale again whenever the frame or design size changes.
 */
#include "engine/scene/Director.h"

#include <algorithm>

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/input/InputDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"

namespace engine {

Director& Director::shared() {
    static Director* instance = new Director();  // lives for the whole run
    return *instance;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()),
      actionManager_(std::make_unique<ActionManager>()),
      mainThread_(std::this_thread::get_id()) {}

bool Director::isMainThread() const {
    return mainThread_.load() == std::this_thread::get_id();
}

Scene* Director::getRunningScene() const {
    return runningScene_;
}

bool Director::isInTransition() const {
    auto* transition = dynamic_cast<TransitionScene*>(runningScene_.load());
    return transition && !transition->isFinished();
}

void Director::runWithScene(Scene* scene) {
    if (runningScene_) {
        log("Director: runWithScene with a scene already running; replacing it");
        replaceScene(scene);
        return;
    }
    replaceScene(scene);
    switchToNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director: replaceScene with no scene");
        return;
    }
    if (scene == runningScene_) {
        return;
    }
    // Retaining before releasing keeps the count above zero when the same pending scene is asked
    // for twice. A different scene takes the pending one's place, so the last request before the
    // switch wins.
    scene->retain();
    safeRelease(nextScene_);
    nextScene_ = scene;
}

void Director::completeTransition(TransitionScene* transition) {
    Scene* incoming = transition->getInScene();
    // The director takes its own reference before it releases the transition, which may hold the
    // last one. The running slot is also updated first, so the hooks below already see the
    // incoming scene as the running one.
    incoming->retain();
    runningScene_ = incoming;
    transition->onExit();
    transition->cleanup();
    transition->release();
    incoming->onEnterTransitionDidFinish();
    notifySceneEntered(incoming);
}

int Director::addSceneEnteredObserver(SceneEnteredObserver observer) {
    const int id = nextObserverId_++;
    sceneEnteredObservers_.emplace_back(id, std::move(observer));
    return id;
}

// An unknown id removes nothing. An observer removed during a notification is still called in that
// round, since the round works on a copy.
void Director::removeSceneEnteredObserver(int id) {
    std::erase_if(sceneEnteredObservers_, [id](const auto& entry) { return entry.first == id; });
}

void Director::notifySceneEntered(Scene* scene) {
    // A copy: an observer may add or remove observers, or change scenes, while it runs.
    const auto observers = sceneEnteredObservers_;
    for (const auto& [id, observer] : observers) {
        // If an observer calls reset(), the running slot becomes null and the remaining observers
        // are skipped instead of being handed a dropped scene.
        if (runningScene_.load() != scene) {
            break;
        }
        observer(scene);
    }
}

void Director::advanceTransition(float dt) {
    auto* transition = dynamic_cast<TransitionScene*>(runningScene_.load());
    if (!transition) {
        return;
    }
    transition->advance(dt);
    if (transition->isFinished()) {
        completeTransition(transition);
    }
}

void Director::switchToNextScene() {
    Scene* next = nextScene_;
    // Emptied before any hook runs, so a replaceScene made from onExit or onEnter is kept for a
    // later switch. The reference taken in replaceScene passes to next and from there to the
    // running slot.
    nextScene_ = nullptr;
    if (!next) {
        return;
    }
    // Hooks stay paired: a transition under way completes before the next change starts.
    if (auto* current = dynamic_cast<TransitionScene*>(runningScene_.load())) {
        current->finish();
        completeTransition(current);
    }
    // Read only now: if a transition was just completed, this is its incoming scene and no longer
    // the transition.
    Scene* outgoing = runningScene_;
    if (auto* transition = dynamic_cast<TransitionScene*>(next)) {
        runningScene_ = transition;
        transition->start(outgoing);  // the transition holds the outgoing scene from here on
        safeRelease(outgoing);
        transition->onEnter();
        return;
    }
    // The old scene has fully left before the new one enters. With nothing running, as on the
    // first runWithScene, this block is skipped.
    if (outgoing) {
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        outgoing->cleanup();
        outgoing->release();
    }
    runningScene_ = next;
    next->onEnter();
    next->onEnterTransitionDidFinish();
    notifySceneEntered(next);
}

void Director::setNotificationNode(Node* node) {
    if (node == notificationNode_) {
        return;
    }
    if (notificationNode_) {
        // Not cleaned up: the owner usually shows the same node again later.
        if (notificationNode_->isRunning()) {
            notificationNode_->onExit();
        }
        safeRelease(notificationNode_);
    }
    if (node) {
        node->retain();
        notificationNode_ = node;
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
}

// The one place where the order of a frame is fixed (see the header): main-thread queue,
// timers, actions, scene changes, autorelease drain.
void Director::mainLoop(float dt) {
    mainThread_.store(std::this_thread::get_id());
    // A negative step counts as 0, so timers and actions never run backwards.
    deltaTime_ = std::max(0.f, dt);
    scheduler_->runFunctionsInMainThread();
    if (!paused_) {
        scheduler_->updateTimers(deltaTime_);
        actionManager_->update(deltaTime_);
        advanceTransition(deltaTime_);
    }
    if (nextScene_) {
        switchToNextScene();
    }
    AutoreleasePool::current().drain();
    ++totalFrames_;
}

void Director::pause() {
    paused_ = true;
}

void Director::resume() {
    paused_ = false;
}

void Director::startAnimation() {
    animating_ = true;
}

void Director::stopAnimation() {
    animating_ = false;
}

void Director::end() {
    endRequested_.store(true);
}

void Director::reset() {
    // First, so that no touch keeps a listener of the scenes about to go.
    InputDispatcher::shared().reset();
    // Completing the transition leaves its incoming scene in the running slot, so the block below
    // has a single plain scene to take down.
    if (auto* transition = dynamic_cast<TransitionScene*>(runningScene_.load())) {
        transition->finish();
        completeTransition(transition);
    }
    // The slot is emptied before the hooks run, so code in them that asks for the running scene
    // gets null.
    if (Scene* scene = runningScene_.exchange(nullptr)) {
        if (scene->isRunning()) {
            scene->onExitTransitionDidStart();
            scene->onExit();
        }
        scene->cleanup();
        scene->release();
    }
    safeRelease(nextScene_);
    setNotificationNode(nullptr);
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    eventDispatcher_->removeAllEventListeners();
    // Drained after the scenes, actions and listeners are dropped, so that objects they left in
    // the pool are released before reset returns.
    AutoreleasePool::current().drain();
    paused_ = false;
    animating_ = true;
    endRequested_.store(false);
    deltaTime_ = 0.f;
    totalFrames_ = 0;
}

void Director::setFrameSize(const Size& pixels) {
    frameSize_ = pixels;
    computeGeometry();
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0.f || height <= 0.f) {
        log("Director: ignoring design resolution %gx%g", width, height);
        return;
    }
    designSize_ = Size(width, height);
    policy_ = policy;
    computeGeometry();
}

void Director::computeGeometry() {
    // Without a design size one design point is one pixel. Testing the design width is enough,
    // because setDesignResolutionSize rejects a size with either side at or below zero; the frame
    // tests keep the divisions below from meeting a zero scale.
    if (designSize_.width <= 0.f || frameSize_.width <= 0.f || frameSize_.height <= 0.f) {
        winSize_ = visibleSize_ = frameSize_;
        visibleOrigin_ = Vec2();
        designScale_ = Vec2(1.f, 1.f);
        return;
    }
    float scaleX = frameSize_.width / designSize_.width;
    float scaleY = frameSize_.height / designSize_.height;
    winSize_ = designSize_;
    switch (policy_) {
        case ResolutionPolicy::EXACT_FIT:
            break;
        case ResolutionPolicy::SHOW_ALL:
            // The smaller factor keeps the whole design on screen. A 320 × 480 design in a 480 ×
            // 800 frame has factors 1.5 and 1.67; at 1.5 it covers 480 × 720 pixels and leaves 80
            // spare.
            scaleX = scaleY = std::min(scaleX, scaleY);
            break;
        case ResolutionPolicy::NO_BORDER:
            // The larger factor fills the frame and crops the design. In the same example 1.67
            // shows 288 of the 320 points of width, so the visible origin is x = 16.
            scaleX = scaleY = std::max(scaleX, scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            scaleX = scaleY;
            // The design height is kept and the width follows the frame: 480 / 1.67 gives 288
            // points instead of 320.
            winSize_.width = frameSize_.width / scaleX;
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            scaleY = scaleX;
            winSize_.height = frameSize_.height / scaleY;
            break;
    }
    designScale_ = Vec2(scaleX, scaleY);
    // The minimum matters when letterboxed: the frame could show 533 points of height at scale
    // 1.5, but the scene has only 480.
    visibleSize_ = Size(std::min(winSize_.width, frameSize_.width / scaleX),
                        std::min(winSize_.height, frameSize_.height / scaleY));
    visibleOrigin_ = Vec2((winSize_.width - visibleSize_.width) / 2.f, (winSize_.height - visibleSize_.height) / 2.f);
}

Size Director::getWinSize() const {
    return winSize_;
}

Size Director::getVisibleSize() const {
    return visibleSize_;
}

Vec2 Director::getVisibleOrigin() const {
    return visibleOrigin_;
}

Vec2 Director::getDesignScale() const {
    return designScale_;
}

Vec2 Director::convertFramePointToDesign(const Vec2& pixel) const {
    // The scene is centred in the frame: letterboxed (SHOW_ALL) or cropped (NO_BORDER).
    const float offsetX = (frameSize_.width - winSize_.width * designScale_.x) / 2.f;
    // For the letterboxed example this is 40, so pixel y = 760 maps to design y = 0 and pixel y =
    // 40 to 480. When cropped, the offset on the cut axis is negative.
    const float offsetY = (frameSize_.height - winSize_.height * designScale_.y) / 2.f;
    return {(pixel.x - offsetX) / designScale_.x, (frameSize_.height - pixel.y - offsetY) / designScale_.y};
}

}  // namespace engine
