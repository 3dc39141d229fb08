/*
 * Runs two scenes side by side for a set time and then retires the outgoing one. start records the
 * outgoing scene, onEnter notifies both, and advance adds up the time until it calls finish. Each
 * step passes the progress to applyProgress, where the kinds move or fade a scene; the colour fade
 * instead works its cover out from getProgress while drawing. The transition holds a reference to
 * both scenes, giving up the outgoing one in finish or, failing that, in the destructor.
 */
#include "engine/scene/Transition.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/QuadHelpers.h"
#include "engine/scene/Director.h"

namespace engine {
TransitionScene* TransitionScene::create(float duration, Scene* incoming) {
    auto* transition = new TransitionScene();
    if (!transition->initWithDuration(duration, incoming)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

TransitionScene::~TransitionScene() {
    safeRelease(inScene_);
    safeRelease(outScene_);
}

bool TransitionScene::initWithDuration(float duration, Scene* incoming) {
    if (!incoming || !Scene::init()) {
        log("TransitionScene: a transition needs an incoming scene");
        return false;
    }
    // A negative duration becomes zero, and such a transition ends on its first advance.
    duration_ = std::max(0.f, duration);
    inScene_ = incoming;
    inScene_->retain();
    return true;
}

float TransitionScene::getProgress() const {
    // Handles a zero duration without dividing by it: progress is 0 until finish, then 1.
    if (finished_ || duration_ <= 0.f) {
        return finished_ ? 1.f : 0.f;
    }
    return std::min(1.f, elapsed_ / duration_);
}

// Must run before onEnter, which reads outScene_. Later calls are ignored.
void TransitionScene::start(Scene* outgoing) {
    if (started_) {
        return;
    }
    started_ = true;
    // Were the incoming scene also held as the outgoing one, finish would exit and clean up the
    // scene that is meant to stay.
    if (outgoing && outgoing != inScene_) {
        outScene_ = outgoing;
        outScene_->retain();
    }
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    if (outScene_) {
        outScene_->onExitTransitionDidStart();
    }
    // A scene that is already running must not be entered twice.
    if (!inScene_->isRunning()) {
        inScene_->onEnter();
    }
    // Puts the scenes in their starting state before the first advance, so a sliding scene does
    // not show at its final place.
    applyProgress(0.f);
}

void TransitionScene::advance(float dt) {
    if (finished_) {
        return;
    }
    elapsed_ += dt;
    // The tolerance ends the transition when summed frame times fall a rounding error short of the
    // duration.
    if (elapsed_ + static_cast<float>(Scheduler::TIME_EPSILON) >= duration_) {
        finish();
    } else {
        applyProgress(getProgress());
    }
}

void TransitionScene::finish() {
    if (finished_) {
        return;
    }
    // Set before the calls below, so that getProgress already returns 1 inside them and a nested
    // finish returns at once.
    finished_ = true;
    applyProgress(1.f);
    if (outScene_) {
        // The outgoing scene exits before its cleanup, and the reference goes last because it may
        // be the one keeping the scene alive.
        if (outScene_->isRunning()) {
            outScene_->onExit();
        }
        outScene_->cleanup();
        safeRelease(outScene_);
    }
}

void TransitionScene::applyProgress(float) {}

// Visits the two scenes directly with the parent's transform, so the transition's own position
// does not shift them. draw comes last to let a kind paint over both.
void TransitionScene::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) {
    Scene* bottom = outgoingOnTop() ? inScene_ : outScene_;
    Scene* top = outgoingOnTop() ? outScene_ : inScene_;
    if (bottom) {
        bottom->visit(renderer, parentTransform, parentOpacity);
    }
    if (top) {
        top->visit(renderer, parentTransform, parentOpacity);
    }
    draw(renderer, parentTransform, parentOpacity);
}

// Uses the same bottom and top choice as visit, so the collected order matches what is drawn.
void TransitionScene::collectDrawOrder(std::vector<Node*>& out) {
    Scene* bottom = outgoingOnTop() ? inScene_ : outScene_;
    Scene* top = outgoingOnTop() ? outScene_ : inScene_;
    if (bottom) {
        bottom->collectDrawOrder(out);
    }
    if (top) {
        top->collectDrawOrder(out);
    }
}

TransitionSlideInL* TransitionSlideInL::create(float duration, Scene* incoming) {
    auto* transition = new TransitionSlideInL();
    if (!transition->initWithDuration(duration, incoming)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

void TransitionSlideInL::applyProgress(float progress) {
    const float width = Director::shared().getWinSize().width;
    // With a width of 800 and a progress of 0.25, the scene stands at -600 when coming from the
    // left and at 600 from the right; both reach 0 at the end.
    inScene_->setPositionX(startOffset() * width * (1.f - progress));
}

TransitionSlideInR* TransitionSlideInR::create(float duration, Scene* incoming) {
    auto* transition = new TransitionSlideInR();
    if (!transition->initWithDuration(duration, incoming)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

TransitionFade* TransitionFade::create(float duration, Scene* incoming, const Color3B& color) {
    auto* transition = new TransitionFade();
    if (!transition->initWithDuration(duration, incoming)) {
        delete transition;
        return nullptr;
    }
    transition->color_ = color;
    transition->autorelease();
    return transition;
}

uint8_t TransitionFade::getCoverOpacity() const {
    const float progress = getProgress();
    // Rises to full cover at the halfway point and falls again: 0.25 and 0.75 both give 0.5,
    // stored as 128. outgoingOnTop switches at that same 0.5, so the cover is at its strongest
    // when the scenes change places.
    const float cover = progress < 0.5f ? progress * 2.f : (1.f - progress) * 2.f;
    return static_cast<uint8_t>(std::clamp(cover, 0.f, 1.f) * 255.f + 0.5f);
}

// Nothing to store, since the cover and the scene order follow from getProgress at drawing time.
void TransitionFade::applyProgress(float) {}

void TransitionFade::draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) {
    const uint8_t opacity = combineOpacity(getCoverOpacity(), parentOpacity);
    if (opacity == 0) {
        return;
    }
    const Size win = Director::shared().getWinSize();
    renderer.drawColor(quadFor(transform, Rect(0, 0, win.width, win.height)), Color4B(color_, opacity));
}

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* incoming) {
    auto* transition = new TransitionCrossFade();
    if (!transition->initWithDuration(duration, incoming)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

void TransitionCrossFade::applyProgress(float progress) {
    if (outScene_) {
        // Cascading carries the scene's opacity down to its children, so the whole tree fades. At
        // a progress of 0.25 the opacity is 191, and at the end it is 0.
        outScene_->setCascadeOpacityEnabled(true);
        outScene_->setOpacity(static_cast<uint8_t>((1.f - progress) * 255.f + 0.5f));
    }
}

}  // namespace engine
