// Small steps the offline dialogs share: filling a named text with a localized key or a value,
// and lining texts and icons up as one centred line.
#pragma once

#include <initializer_list>
#include <string>

namespace engine {
class Node;
}

namespace offlinetext {

// The text node `name` below `root` shows the localized text of `key`.
void fill(engine::Node* root, const char* name, const char* key);
// The text node `name` below `root` shows `text`.
void set(engine::Node* root, const char* name, const std::string& text);
// Puts `node` `gap` points right of `text`'s right edge, on its line.
void placeRightOf(engine::Node* node, const engine::Node* text, float gap);
// Lays the named nodes out left to right, `gap` apart, as a group centred on x = `middle`.
void centreLine(engine::Node* root, std::initializer_list<const char*> names, float middle, float gap);

}  // namespace offlinetext
