// Base of everything a node can run over time.
// The action manager starts an action on its target, steps it once per frame while the target
// runs, and stops and drops it when it is done. Subclasses override step (or the helpers of
// the timed actions built on top) and isDone.
#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // Called once, when the action begins to run on `target`.
    virtual void startWithTarget(Node* target);
    // Called once per frame with the frame's duration.
    virtual void step(float dt);
    virtual bool isDone() const;
    // Called when the action ends or is removed; the target is forgotten.
    virtual void stop();
    // Progress hook of timed actions: time runs from 0 to 1.
    virtual void update(float time);
    // A fresh copy, and the action that undoes this one; null where an action has none.
    virtual Action* clone() const { return nullptr; }
    virtual Action* reverse() const { return nullptr; }

    Node* getTarget() const { return target_; }
    // The node the action was run on (nested actions keep it when their own target differs).
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Action() = default;

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;

private:
    int tag_ = INVALID_TAG;
};

// An action with a duration in seconds (0 for instant ones).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;

    float duration_ = 0.f;
};

}  // namespace engine
