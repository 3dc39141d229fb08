// Finding nodes in loaded layouts and laying them out. Screens look their widgets up by name;
// a name the layout lacks gives a log line naming the node and the place searched, and a null
// result, never a crash.
#pragma once

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <string>
#include <typeinfo>

namespace engine::ui {

class Helper {
public:
    // The first node called `name` in the subtree (the root included), searched breadth first
    // so that the shallowest match wins; null when there is none. Quiet.
    static Node* seekNodeByName(Node* root, const std::string& name);
    static Node* seekNodeByTag(Node* root, int tag);

    // Like seekNodeByName, but also checks the kind; logs a clear line when the node is missing
    // or of another kind.
    template <typename T>
    static T* find(Node* root, const std::string& name) {
        Node* node = seekNodeByName(root, name);
        if (node == nullptr) {
            reportMissing(root, name);
            return nullptr;
        }
        T* typed = dynamic_cast<T*>(node);
        if (typed == nullptr) reportWrongKind(root, name, typeid(T).name());
        return typed;
    }
    // A direct child, with the same log line when missing.
    template <typename T>
    static T* child(Node* parent, const std::string& name) {
        Node* node = parent != nullptr ? parent->getChildByName(name) : nullptr;
        if (node == nullptr) {
            reportMissing(parent, name);
            return nullptr;
        }
        T* typed = dynamic_cast<T*>(node);
        if (typed == nullptr) reportWrongKind(parent, name, typeid(T).name());
        return typed;
    }

    // Applies fractional sizes and positions through the subtree, parents before children.
    static void doLayout(Node* root);

    static void reportMissing(const Node* root, const std::string& name);
    static void reportWrongKind(const Node* root, const std::string& name, const char* kind);
};

}  // namespace engine::ui
