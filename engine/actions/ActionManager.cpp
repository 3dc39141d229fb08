/*
 * Keeps one list entry for each node that has actions, holding them in the order they were added,
 * and a hash index into that list. update steps a snapshot of the unpaused actions and retires
 * those that are done. Every removal unlinks the action first, while the manager still holds its
 * reference, and then calls finish to stop and release it.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Element* ActionManager::find(Node* target) {
    const auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : &*it->second;
}

const ActionManager::Element* ActionManager::find(Node* target) const {
    return const_cast<ActionManager*>(this)->find(target);
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager: addAction needs an action and a target");
        return;
    }
    Element* element = find(target);
    // The paused argument counts only when it creates the entry; otherwise the existing flag
    // stays. The node is retained once per entry, not per action.
    if (!element) {
        target->retain();
        elements_.push_back({target, {}, paused});
        byTarget_.emplace(target, std::prev(elements_.end()));
        element = &elements_.back();
    }
    if (std::find(element->actions.begin(), element->actions.end(), action) != element->actions.end()) {
        log("ActionManager: the action already runs on this target");
        return;
    }
    action->retain();
    element->actions.push_back(action);
    // Starting comes last, because it may lead to a removal that erases the entry element points
    // to.
    action->startWithTarget(target);
}

// On success the manager's reference is still held, so the caller must go on to finish. The entry
// is erased with its last action, which invalidates pointers from an earlier find.
bool ActionManager::takeOut(Node* target, Action* action) {
    Element* element = find(target);
    if (!element) {
        return false;
    }
    auto it = std::find(element->actions.begin(), element->actions.end(), action);
    if (it == element->actions.end()) {
        return false;
    }
    element->actions.erase(it);
    removeElementIfEmpty(target);
    return true;
}

void ActionManager::finish(Action* action) {
    action->stop();
    action->release();
}

void ActionManager::removeElementIfEmpty(Node* target) {
    const auto it = byTarget_.find(target);
    if (it != byTarget_.end() && it->second->actions.empty()) {
        elements_.erase(it->second);
        byTarget_.erase(it);
        target->release();  // last: this may destroy the node
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) {
        return;
    }
    // The action's own target finds it at once; an action that never started, or whose target
    // was changed, is looked for everywhere.
    for (Node* target : {action->getOriginalTarget(), action->getTarget()}) {
        if (target && takeOut(target, action)) {
            finish(action);
            return;
        }
    }
    for (const Element& element : elements_) {
        if (std::find(element.actions.begin(), element.actions.end(), action) != element.actions.end()) {
            // stop() runs after the lists are consistent again: it may call back into the manager.
            if (takeOut(element.target, action)) {
                finish(action);
            }
            // The loop must end here, since takeOut may have erased the entry being iterated.
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) {
        return;
    }
    for (Action* action : element->actions) {
        if (action->getTag() == tag) {
            takeOut(target, action);
            finish(action);
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) {
        return;
    }
    std::vector<Action*> actions;
    // Emptying the entry lets it be erased before any stop() runs; an action added to the target
    // by those calls gets a new entry and survives.
    actions.swap(element->actions);
    removeElementIfEmpty(target);
    for (Action* action : actions) {
        finish(action);
    }
}

void ActionManager::removeAllActions() {
    // Starts from the front each time, so entries created while actions stop are cleared too.
    while (!elements_.empty()) {
        removeAllActionsFromTarget(elements_.front().target);
    }
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
    if (const Element* element = find(target)) {
        for (Action* action : element->actions) {
            if (action->getTag() == tag) {
                return action;
            }
        }
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(Node* target) const {
    const Element* element = find(target);
    return element ? element->actions.size() : 0;
}

void ActionManager::pauseTarget(Node* target) {
    // Without an entry nothing is recorded, and the flag is lost when the target's last action
    // goes.
    if (Element* element = find(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) {
        element->paused = false;
    }
}

bool ActionManager::isTargetPaused(Node* target) const {
    const Element* element = find(target);
    return element && element->paused;
}

void ActionManager::update(float dt) {
    // A snapshot of who runs what: steps may add and remove actions and targets.
    std::vector<std::pair<Node*, Action*>> running;
    running.reserve(byTarget_.size() * 2);
    for (const Element& element : elements_) {
        if (element.paused) {
            continue;
        }
        for (Action* action : element.actions) {
            running.emplace_back(element.target, action);
        }
    }
    for (auto& [target, action] : running) {
        // References are taken per pair: a node with three actions is retained three times here
        // and released three times below. This keeps the snapshot's pointers valid whatever a step
        // removes.
        target->retain();
        action->retain();
    }
    for (auto& [target, action] : running) {
        Element* element = find(target);
        // Checked again before each step, so a removal or pause made by an earlier step takes
        // effect within the same frame.
        const bool stillRuns = element && !element->paused &&
                               std::find(element->actions.begin(), element->actions.end(), action) != element->actions.end();
        if (stillRuns) {
            action->step(dt);
            // takeOut returns false when the step itself removed the action; finish has already
            // run then, and a second release would be one too many.
            if (action->isDone() && takeOut(target, action)) {
                finish(action);
            }
        }
    }
    for (auto& [target, action] : running) {
        action->release();
        target->release();
    }
}

}  // namespace engine
