// What the autoplay does to the screens, as a person would: find a node by its name path from
// the running scene ("Panel_1/Button_2"; a path segment matches a child's name at any depth
// below the previous one), see whether it is on screen and takes touches, and tap its centre
// through the input dispatcher. Main thread only.
#pragma once

#include <string>

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace client {

// The node at `path` below `root`, or null.
engine::Node* findNodeByPath(engine::Node* root, const std::string& path);
// Visible with all its ancestors, running, and (for a widget) enabled and taking touches.
bool isTappable(const engine::Node* node);
// A touch that begins and ends at the node's centre, through the input dispatcher.
void tapNode(const engine::Node* node);
// The running scene's node name ("" when there is no scene).
std::string runningScreenName();

}  // namespace client
