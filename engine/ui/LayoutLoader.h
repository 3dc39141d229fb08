// Builds a node tree from a JSON layout file (format: docs/LAYOUT.md). Screens ask for the
// names their design uses ("home.csb"); the loader reads the JSON file of the same base name
// ("home.json") through the search paths. Bad input (a missing file, malformed JSON, an unknown
// kind, a field of the wrong type) gives a log line naming the file and the node; a file that
// cannot be read gives null, anything else still gives the rest of the tree.
#pragma once

#include <string>

namespace engine {
class Node;
}

namespace engine::ui {

class LayoutLoader {
public:
    // The root of the layout (autoreleased), or null when the file cannot be found or parsed.
    static Node* createNode(const std::string& fileName);
    // The same from JSON text; `sourceName` names it in log lines.
    static Node* createNodeFromString(const std::string& json, const std::string& sourceName);
    // "home.csb" -> "home.json"; other names keep their base name with ".json".
    static std::string layoutFileName(const std::string& fileName);
};

}  // namespace engine::ui
