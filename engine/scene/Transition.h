// Scene changes over time. The director runs a transition in place of the outgoing scene:
// when it starts, the outgoing scene gets onExitTransitionDidStart and the incoming scene
// onEnter; when its duration is over, the outgoing scene gets onExit (and is cleaned up), the
// incoming scene becomes the running scene and gets onEnterTransitionDidFinish.
// The kinds differ only in how they move or fade the two scenes while the time runs.
#pragma once

#include "engine/base/Types.h"
#include "engine/scene/Scene.h"

namespace engine {

class TransitionScene : public Scene {
public:
    static TransitionScene* create(float duration, Scene* incoming);
    ~TransitionScene() override;

    Scene* getInScene() const { return inScene_; }
    Scene* getOutScene() const { return outScene_; }
    float getDuration() const { return duration_; }
    // 0 at the start, 1 at the end.
    float getProgress() const;
    bool isFinished() const { return finished_; }

    // Director steps: start with the scene being replaced (may be null), then advance each
    // frame until finished; finish() ends it at once (a new scene change interrupts it).
    void start(Scene* outgoing);
    void advance(float dt);
    void finish();

    void onEnter() override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) override;
    void collectDrawOrder(std::vector<Node*>& out) override;

protected:
    TransitionScene() = default;
    bool initWithDuration(float duration, Scene* incoming);
    // Called as the progress changes, and with 1 when finished; kinds move or fade the scenes.
    virtual void applyProgress(float progress);
    // Whether the outgoing scene is drawn over the incoming one.
    virtual bool outgoingOnTop() const { return false; }

    Scene* inScene_ = nullptr;
    Scene* outScene_ = nullptr;

private:
    float duration_ = 0.f;
    float elapsed_ = 0.f;
    bool started_ = false;
    bool finished_ = false;
};

// The incoming scene slides in from the left edge.
class TransitionSlideInL : public TransitionScene {
public:
    static TransitionSlideInL* create(float duration, Scene* incoming);

protected:
    void applyProgress(float progress) override;
    // Signed start offset of the incoming scene, in its widths.
    virtual float startOffset() const { return -1.f; }
};

// The incoming scene slides in from the right edge.
class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float duration, Scene* incoming);

protected:
    float startOffset() const override { return 1.f; }
};

// The outgoing scene fades out to a colour, then the incoming one fades in from it.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float duration, Scene* incoming, const Color3B& color = Color3B::BLACK);

    const Color3B& getFadeColor() const { return color_; }
    // Opacity of the colour over the scenes: 0 at the ends, 255 in the middle.
    uint8_t getCoverOpacity() const;

protected:
    void applyProgress(float progress) override;
    bool outgoingOnTop() const override { return getProgress() < 0.5f; }
    // The colour cover over the whole scene, drawn after both scenes.
    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) override;

private:
    Color3B color_;
};

// The outgoing scene fades out over the incoming one.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float duration, Scene* incoming);

protected:
    void applyProgress(float progress) override;
    bool outgoingOnTop() const override { return true; }
};

}  // namespace engine
