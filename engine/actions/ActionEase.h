// Eased actions: each wraps an interval action and feeds it the eased progress.
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// The wrapper's own clock decides when it is done; the inner action supplies the effect on the
// same target. A subclass adds its curve by implementing ease.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    ActionInterval* getInnerAction() const { return inner_; }

protected:
    // Takes the inner action's duration as it is at this moment and retains the action. On null it
    // returns false and leaves inner_ null, and then startWithTarget, stop and update must not be
    // called.
    bool initWithAction(ActionInterval* action);
    // Maps linear progress to eased progress; the result is not clamped before the inner action
    // gets it.
    virtual float ease(float t) const = 0;

    // Owned: retained by initWithAction, released by the destructor.
    ActionInterval* inner_ = nullptr;
};

// Declares one ease kind: create(action), clone() and reverse() (the mirrored curve).
#define QV_DECLARE_EASE(Name)                                 \
    class Name : public ActionEase {                          \
    public:                                                   \
        static Name* create(ActionInterval* action);          \
        Name* clone() const override;                         \
        ActionEase* reverse() const override;                 \
                                                              \
    protected:                                                \
        float ease(float t) const override;                   \
    };

// Each kind declared here needs a matching QV_DEFINE_EASE line in ActionEase.cpp, which names its
// mirror and its curve.
QV_DECLARE_EASE(EaseQuadraticActionIn)
QV_DECLARE_EASE(EaseQuadraticActionOut)
QV_DECLARE_EASE(EaseSineIn)
QV_DECLARE_EASE(EaseSineOut)
QV_DECLARE_EASE(EaseExponentialIn)
QV_DECLARE_EASE(EaseExponentialOut)
QV_DECLARE_EASE(EaseCircleActionIn)
QV_DECLARE_EASE(EaseCircleActionOut)
QV_DECLARE_EASE(EaseBackIn)
QV_DECLARE_EASE(EaseBackOut)
QV_DECLARE_EASE(EaseBounceIn)
QV_DECLARE_EASE(EaseBounceOut)
QV_DECLARE_EASE(EaseBounceInOut)

#undef QV_DECLARE_EASE

// The elastic eases take the period of their oscillation (fraction of the duration).
class EaseElastic : public ActionEase {
public:
    float getPeriod() const { return period_; }

protected:
    // Replaced by create: the form without a period passes a default that is 1.5 times as long for
    // EaseElasticInOut as for the other two. Copies and reversed actions take the period over.
    float period_ = 0.3f;
};

#define QV_DECLARE_ELASTIC(Name)                                               \
    class Name : public EaseElastic {                                          \
    public:                                                                    \
        static Name* create(ActionInterval* action);                           \
        static Name* create(ActionInterval* action, float period);             \
        Name* clone() const override;                                          \
        ActionEase* reverse() const override;                                  \
                                                                               \
    protected:                                                                 \
        float ease(float t) const override;                                    \
    };

QV_DECLARE_ELASTIC(EaseElasticIn)
QV_DECLARE_ELASTIC(EaseElasticOut)
QV_DECLARE_ELASTIC(EaseElasticInOut)

#undef QV_DECLARE_ELASTIC

}  // namespace engine
