// Runs the actions of every node, one step per frame, on the main thread.
// Targets and actions are retained while an action runs. Actions may add or remove actions
// (their own included) while they step; a removed action does not step again.
// A target's entry is found by a hash lookup, so the cost of a frame grows with the number of
// running actions, not with its square.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target; a paused target's actions wait for resumeTarget.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, Node* target) const;
    size_t getNumberOfRunningActionsInTarget(Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;

    // Steps every running action of every target that is not paused.
    void update(float dt);

private:
    struct Element {
        Node* target;
        std::vector<Action*> actions;
        bool paused;
    };

    Element* find(Node* target);
    const Element* find(Node* target) const;
    void removeElementIfEmpty(Node* target);
    // Takes the action out of the target's list; false when it was not there.
    bool takeOut(Node* target, Action* action);
    // Stops and releases an action already taken out.
    static void finish(Action* action);

    // Targets in the order they got their first action (the order of a frame's steps), and the
    // index that finds each target's entry.
    std::list<Element> elements_;
    std::unordered_map<Node*, std::list<Element>::iterator> byTarget_;
};

}  // namespace engine
