/*
 * Masks a node's subtree with the pixels of a second node, which is held apart from the children
 * and so has its lifecycle calls forwarded by hand. visit marks the mask with the stencil, draws
 * the subtree through it and then pops it; the begin, end and pop calls must stay balanced.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/render/Renderer.h"

namespace engine {

ClippingNode::ClippingNode() = default;

ClippingNode::~ClippingNode() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    safeRelease(stencil_);
}

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* node = new ClippingNode();
    node->init();
    node->setStencil(stencil);
    node->autorelease();
    return node;
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_) return;
    // Retained before the old stencil is released, in case the old one holds the last other
    // reference to it.
    if (stencil) stencil->retain();
    if (stencil_) {
        if (stencil_->isRunning()) stencil_->onExit();
        stencil_->release();
    }
    stencil_ = stencil;
    // A stencil set on a running node has missed the forwarded entry calls, so it gets both now.
    if (stencil_ && isRunning()) {
        stencil_->onEnter();
        stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (stencil_) stencil_->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) {
    if (!isVisible()) return;
    if (!stencil_) {
        // Nothing to clip with: an inverted clip shows everything, a plain one nothing.
        if (inverted_) Node::visit(renderer, parentTransform, parentOpacity);
        return;
    }
    // The stencil needs this node's own transform combined in here, while Node::visit below starts
    // from parentTransform. Passing opacity 255 keeps a faded parent from pushing stencil pixels
    // below the alpha threshold.
    AffineTransform transform = parentTransform * getNodeToParentTransform();
    renderer.beginStencil(alphaThreshold_);
    stencil_->visit(renderer, transform, 255);
    renderer.endStencil(inverted_);
    Node::visit(renderer, parentTransform, parentOpacity);
    renderer.popStencil();
}

}  // namespace engine
