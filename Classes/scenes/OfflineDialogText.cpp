/*
 * Finds named nodes below a root and sets their text or works out their x positions. Names that
 * are not found are skipped.
 */
#include "scenes/OfflineDialogText.h"

#include <vector>

#include "data/LocalizedString.h"
#include "engine/scene/Node.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"

namespace offlinetext {
namespace {

float widthOf(const engine::Node* node) {
    return node->getContentSize().width * node->getScaleX();
}

}  // namespace

void fill(engine::Node* root, const char* name, const char* key) {
    set(root, name, LocalizedString(key));
}

void set(engine::Node* root, const char* name, const std::string& text) {
    if (root == nullptr)
        return;
    if (auto* label = engine::ui::Helper::find<engine::ui::Text>(root, name))
        label->setString(text);
}

void placeRightOf(engine::Node* node, const engine::Node* text, float gap) {
    // A text at x 100, 80 wide and anchored at 0.5, ends at 140; with a gap of 10, a node 20 wide
    // and anchored at 0.5 goes to 160.
    const float right = text->getPositionX() + widthOf(text) * (1.f - text->getAnchorPoint().x);
    node->setPositionX(right + gap + widthOf(node) * node->getAnchorPoint().x);
}

void centreLine(engine::Node* root, std::initializer_list<const char*> names, float middle, float gap) {
    if (root == nullptr)
        return;
    std::vector<engine::Node*> nodes;
    float total = 0.f;
    for (const char* name : names) {
        engine::Node* node = engine::ui::Helper::seekNodeByName(root, name);
        if (node == nullptr || !node->isVisible())
            continue;
        // Hidden nodes take no room, and the first node adds no gap. Widths 40 and 60 with gap 10
        // make 110, so around 200 the line starts at 145.
        total += widthOf(node) + (nodes.empty() ? 0.f : gap);
        nodes.push_back(node);
    }
    float left = middle - total / 2;
    for (engine::Node* node : nodes) {
        node->setPositionX(left + widthOf(node) * node->getAnchorPoint().x);
        left += widthOf(node) + gap;
    }
}

}  // namespace offlinetext
