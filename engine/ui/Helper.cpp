/*
 * Searches node trees by name or tag, updates widget sizes and positions down a tree, and words
 * the log lines for failed lookups. Both searches keep a queue of nodes still to be checked: one
 * is taken from the front and its children go to the back, so a whole level is checked before the
 * next.
 */
#include "engine/ui/Helper.h"

#include "engine/ui/Widget.h"

#include <deque>

namespace engine::ui {

Node* Helper::seekNodeByName(Node* root, const std::string& name) {
    if (root == nullptr) return nullptr;
    std::deque<Node*> queue{root};
    while (!queue.empty()) {
        Node* node = queue.front();
        queue.pop_front();
        if (node->getName() == name) return node;
        for (Node* child : node->getChildren()) queue.push_back(child);
    }
    return nullptr;
}

Node* Helper::seekNodeByTag(Node* root, int tag) {
    if (root == nullptr) return nullptr;
    std::deque<Node*> queue{root};
    while (!queue.empty()) {
        Node* node = queue.front();
        queue.pop_front();
        if (node->getTag() == tag) return node;
        for (Node* child : node->getChildren()) queue.push_back(child);
    }
    return nullptr;
}

void Helper::doLayout(Node* root) {
    if (root == nullptr) return;
    const Size size = root->getContentSize();
    for (Node* child : root->getChildren()) {
        // Updated before the recursion goes into it, so its own children read its new size. Plain
        // nodes are not updated, but the walk still passes through them to widgets further down.
        if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition(size);
        doLayout(child);
    }
}

void Helper::reportMissing(const Node* root, const std::string& name) {
    // Null is tested first because the name is read through the pointer next.
    const std::string where = root == nullptr ? "(no node)" : root->getName().empty() ? "(unnamed node)" : root->getName();
    log("Layout: node \"%s\" not found under \"%s\"", name.c_str(), where.c_str());
}

void Helper::reportWrongKind(const Node* root, const std::string& name, const char* kind) {
    const std::string where = root == nullptr ? "(no node)" : root->getName().empty() ? "(unnamed node)" : root->getName();
    log("Layout: node \"%s\" under \"%s\" is not of the kind asked for (%s)", name.c_str(), where.c_str(), kind);
}

}  // namespace engine::ui
