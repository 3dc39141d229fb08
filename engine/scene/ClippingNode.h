// Shows its children only where its stencil node draws (or, inverted, only where it does not).
// With an alpha threshold below 1 only the stencil's pixels more opaque than the threshold
// count; at 1 every pixel the stencil covers counts.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    // The stencil is placed in this node's space; it is retained and never drawn itself.
    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }

    // The stencil takes part in the lifecycle, so that its actions run.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) override;

    ClippingNode();

private:
    Node* stencil_ = nullptr;
    bool inverted_ = false;
    float alphaThreshold_ = 1.f;
};

}  // namespace engine
