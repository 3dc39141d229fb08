// Nodes and scenes that write their lifecycle hooks into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace enginetest {

using Journal = std::vector<std::string>;

// Each hook writes its line before it calls Base, so a node's entry stands ahead of anything the
// base class sets off, such as the hooks of its children.
template <typename Base>
class Journaled : public Base {
public:
    // The journal is borrowed and must outlive the last hook call. The hooks use the pointer
    // unchecked and init() runs while it is still null, so no hook may run before it is set here.
    static Journaled* create(const std::string& label, Journal* journal) {
        auto* object = new Journaled();
        object->init();
        object->label_ = label;
        object->journal_ = journal;
        object->autorelease();
        return object;
    }
    void onEnter() override {
        journal_->push_back(label_ + ".enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        journal_->push_back(label_ + ".didFinish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        journal_->push_back(label_ + ".exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        journal_->push_back(label_ + ".exit");
        Base::onExit();
    }
    void cleanup() override {
        journal_->push_back(label_ + ".cleanup");
        Base::cleanup();
    }

private:
    std::string label_;
    Journal* journal_ = nullptr;
};

using JournaledNode = Journaled<engine::Node>;
using JournaledScene = Journaled<engine::Scene>;

}  // namespace enginetest
