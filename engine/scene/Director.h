// Owner of the main loop's pieces: the scheduler, the event dispatcher, the action manager,
// the running scene and the scene changes. One frame is mainLoop(dt); the application's run
// loop calls it at the frame rate, tests call it with a hand-chosen dt.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class Node;
class Scene;
class Scheduler;
class TransitionScene;

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT, FIXED_WIDTH };

class Director {
public:
    static Director& shared();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    Scheduler* getScheduler() const { return scheduler_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }

    // ---- Scenes ----
    // May be asked from any thread; only the main thread may use the scene.
    Scene* getRunningScene() const;
    // Starts the first scene at once (onEnter, then onEnterTransitionDidFinish). With a scene
    // already running it acts as replaceScene.
    void runWithScene(Scene* scene);
    // The change happens in the next frame's scene step; a TransitionScene runs its course
    // from the frame after that. A change asked for during a transition ends that one first.
    void replaceScene(Scene* scene);
    bool isInTransition() const;
    // Screen-change observers (screenshots, the autoplay's screen lines): called on the main
    // thread each time a scene has become the running one with its entry transition over, right
    // after its onEnterTransitionDidFinish. They stay until removed (reset() keeps them).
    using SceneEnteredObserver = std::function<void(Scene*)>;
    int addSceneEnteredObserver(SceneEnteredObserver observer);
    void removeSceneEnteredObserver(int id);
    // A node drawn above every scene (the no-signal overlay); it runs while it is set.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return notificationNode_; }

    // ---- The loop ----
    // One frame, in this fixed order:
    //   1. the functions queued with performFunctionInMainThread (also while paused, so that
    //      work from other threads is never stuck);
    //   2. the scheduler's timers (not while paused);
    //   3. the actions (not while paused);
    //   4. scene changes: a running transition advances (not while paused), then a pending
    //      replaceScene takes place (also while paused);
    //   5. the autorelease pool is drained, last, so nothing is freed in the middle of a step.
    void mainLoop(float dt);
    float getDeltaTime() const { return deltaTime_; }
    unsigned long long getTotalFrames() const { return totalFrames_; }

    void pause();
    void resume();
    // May be asked from any thread.
    bool isPaused() const { return paused_.load(); }
    // Whether the run loop draws frames; the application stops it in the background.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_.load(); }
    // Asks the run loop to stop after the current frame.
    void end();
    bool isEndRequested() const { return endRequested_.load(); }

    // Tests and shutdown: forgets the touches in progress, exits and drops the scenes, clears
    // the timers, actions, listeners and queued functions, and returns to the initial state.
    void reset();

    // The thread that runs the loop (the one that last called mainLoop, or that created the director).
    bool isMainThread() const;

    // ---- Screen geometry ----
    void setFrameSize(const Size& pixels);
    const Size& getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The scene's size in design points.
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Frame pixels per design point, for the renderer.
    Vec2 getDesignScale() const;
    // A window point (pixels, y downwards) in design points (y upwards), for input.
    Vec2 convertFramePointToDesign(const Vec2& pixel) const;

private:
    Director();
    ~Director() = default;
    void advanceTransition(float dt);
    void completeTransition(TransitionScene* transition);
    void switchToNextScene();
    void notifySceneEntered(Scene* scene);
    void computeGeometry();

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    std::unique_ptr<ActionManager> actionManager_;

    // Atomic because other threads look at them (the socket controller skips its events while
    // the loop is paused and checks which screen is up); only the main thread changes them.
    std::atomic<Scene*> runningScene_{nullptr};
    Scene* nextScene_ = nullptr;
    Node* notificationNode_ = nullptr;
    std::vector<std::pair<int, SceneEnteredObserver>> sceneEnteredObservers_;
    int nextObserverId_ = 1;

    std::atomic<bool> paused_{false};
    std::atomic<bool> animating_{true};
    std::atomic<bool> endRequested_{false};
    float deltaTime_ = 0.f;
    unsigned long long totalFrames_ = 0;
    std::atomic<std::thread::id> mainThread_;

    Size frameSize_{480.f, 800.f};
    Size designSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::EXACT_FIT;
    Size winSize_{480.f, 800.f};
    Size visibleSize_{480.f, 800.f};
    Vec2 visibleOrigin_;
    Vec2 designScale_{1.f, 1.f};
};

}  // namespace engine
