// The first step of a screen built from its layout file: load the layout, size it to the
// visible area, lay it out, and move its top panel into the screen.
#pragma once

#include <string>

namespace engine {
class Node;
}

// Loads `layout` sized to the visible area and laid out, and moves its child `panelName` into
// `screen`. Null when the layout is missing (logged as "<who>: layout "<file>" missing" when
// `who` is given) or has no such child (the usual missing-node line).
engine::Node* takeLayoutPanel(engine::Node* screen, const char* layout, const std::string& panelName,
                              const char* who = nullptr);
