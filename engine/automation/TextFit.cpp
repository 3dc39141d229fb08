#include "engine/automation/TextFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/image/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace engine::automation {
namespace {

// A text may touch its box's edge by this much (antialiased ink, rounding).
constexpr float TOLERANCE = 1.5f;
// Ink: pixels at least this opaque.
constexpr uint8_t INK_ALPHA = 110;
// A picture covering this share of the window is a backdrop (a shade, a background), not a box.
constexpr float BACKDROP_SHARE = 0.8f;
// Pictures fainter than this are glows and shades, not boxes.
constexpr uint8_t FAINT_OPACITY = 60;
// A picture over a text covers it when it overlaps the ink by this much each way.
constexpr float COVER_OVERLAP = 2.5f;
// Only pictures this close in the tree (levels up from each to their common ancestor) count as
// covering a text; a dialog over the screen hides whole texts and is no icon.
constexpr int COVER_KINSHIP = 3;
// A picture turned by more than this off its axes is a glow or an effect going round, not a box.
constexpr float TURNED_DEGREES = 1.f;
// How far sparks reach from their emitter.
constexpr float PARTICLE_REACH = 40.f;

struct Picture {
    Node* node;
    size_t order;
    Rect world;
    bool backdrop;
    bool particles;
    bool turned;
};

// Turned off its axes (by itself or a parent): its world box is no edge a text could sit in.
bool turnedOffAxes(const Node* node) {
    float degrees = 0.f;
    for (const Node* at = node; at != nullptr; at = at->getParent())
        degrees += at->getRotation();
    const float off = std::fmod(std::fabs(degrees), 90.f);
    return std::min(off, 90.f - off) > TURNED_DEGREES;
}

float area(const Rect& r) { return std::max(0.f, r.size.width) * std::max(0.f, r.size.height); }

Rect worldBox(const Node* node) {
    const Size& size = node->getContentSize();
    return node->getNodeToWorldTransform().apply(Rect(0, 0, size.width, size.height));
}

bool shownAlong(const Node* node) {
    for (const Node* at = node; at != nullptr; at = at->getParent())
        if (!at->isVisible()) return false;
    return true;
}

bool atRest(const Node* node) {
    for (const Node* at = node; at != nullptr; at = at->getParent())
        if (at->getNumberOfRunningActions() > 0) return false;
    return true;
}

// The node's display name: its own, else its owner's (a widget's renderer), else its kind.
std::string nameOf(const Node* node) {
    for (const Node* at = node; at != nullptr; at = at->getParent())
        if (!at->getName().empty()) return at->getName();
    return "?";
}

std::string pathOf(const Node* node) {
    std::vector<std::string> names;
    for (const Node* at = node; at != nullptr && at->getParent() != nullptr; at = at->getParent())
        if (!at->getName().empty() && (names.empty() || names.back() != at->getName())) names.push_back(at->getName());
    std::string path;
    for (size_t i = std::min<size_t>(names.size(), 4); i-- > 0;) {
        path += names[i];
        if (i > 0) path += "/";
    }
    return path.empty() ? "?" : path;
}

// Both nodes are at most `levels` below the nearest ancestor they share.
bool closeKin(const Node* node, const Node* other, int levels) {
    int up = 0;
    for (const Node* at = node; at != nullptr && up <= levels; at = at->getParent(), ++up) {
        int otherUp = 0;
        for (const Node* mine = other; mine != nullptr && otherUp <= levels; mine = mine->getParent(), ++otherUp)
            if (mine == at) return true;
    }
    return false;
}

bool isPicture(Node* node, bool& particles) {
    particles = false;
    if (auto* sprite = dynamic_cast<Sprite*>(node)) return sprite->getTexture() != nullptr;
    if (dynamic_cast<Scale9Sprite*>(node) != nullptr) return true;
    if (dynamic_cast<LayerColor*>(node) != nullptr) return true;
    if (auto* layout = dynamic_cast<ui::Layout*>(node))
        return layout->getBackGroundColorType() == ui::Layout::BackGroundColorType::SOLID &&
               layout->getBackGroundColorOpacity() > 0;
    if (dynamic_cast<ParticleSystemQuad*>(node) != nullptr) {
        particles = true;
        return true;
    }
    return false;
}

// The drawn ink of a label in world space; empty when nothing opaque is drawn.
Rect inkOf(Label* label) {
    Texture2D* texture = label->getTexture();
    if (texture == nullptr) return Rect();
    const Rect at = label->getDrawnRect();
    const Rect region = label->getDrawnRegion();
    const Image& image = texture->getImage();
    const int w = std::min(image.getWidth(), int(region.size.width));
    const int h = std::min(image.getHeight(), int(region.size.height));
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image.pixelAt(x, y)[3] >= INK_ALPHA) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return Rect();
    // Picture rows run down from the top; the node's space runs up.
    const Rect local(at.origin.x + float(left), at.origin.y + at.size.height - float(bottom + 1), float(right - left + 1),
                     float(bottom - top + 1));
    return label->getNodeToWorldTransform().apply(local);
}

// How far `inner` reaches past `outer` (inset by `sideInset` left and right), as a description;
// empty when it does not.
std::string overhang(const Rect& inner, const Rect& outer, float sideInset) {
    const float left = (outer.getMinX() + sideInset) - inner.getMinX();
    const float right = inner.getMaxX() - (outer.getMaxX() - sideInset);
    const float bottom = outer.getMinY() - inner.getMinY();
    const float top = inner.getMaxY() - outer.getMaxY();
    std::string out;
    char part[64];
    for (auto [by, side] : {std::pair{left, "left"}, {right, "right"}, {bottom, "bottom"}, {top, "top"}})
        if (by > TOLERANCE) {
            std::snprintf(part, sizeof part, "%s%.0f px at the %s", out.empty() ? "" : ", ", by, side);
            out += part;
        }
    return out;
}

bool intersects(const Rect& a, const Rect& b, float by) {
    const float w = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
    const float h = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
    return w > by && h > by;
}

// The clipping panel the node is drawn in, or null.
const ui::Layout* clipOf(const Node* node) {
    for (const Node* at = node->getParent(); at != nullptr; at = at->getParent())
        if (auto* layout = dynamic_cast<const ui::Layout*>(at); layout != nullptr && layout->isClippingEnabled())
            return layout;
    return nullptr;
}

}  // namespace

std::string TextOffence::describe() const { return node + " \"" + text + "\": " + problem; }

TextFitReport judgeTexts(Node* root, const Rect& screen, TextsJudged judged) {
    std::vector<Node*> drawn;
    if (root != nullptr) root->collectDrawOrder(drawn);
    std::vector<Picture> pictures;
    std::vector<std::pair<Label*, size_t>> labels;
    for (size_t i = 0; i < drawn.size(); ++i) {
        Node* node = drawn[i];
        if (node->getDisplayedOpacity() == 0 || !shownAlong(node)) continue;
        if (auto* label = dynamic_cast<Label*>(node)) {
            if (label->getDisplayedOpacity() >= FAINT_OPACITY && (judged == TextsJudged::ALL || atRest(label)))
                labels.emplace_back(label, i);
            continue;
        }
        bool particles = false;
        if (!isPicture(node, particles) || node->getDisplayedOpacity() < FAINT_OPACITY) continue;
        const Rect world = worldBox(node);
        if (area(world) <= 0.f && !particles) continue;
        pictures.push_back({node, i, world, area(world) >= BACKDROP_SHARE * area(screen), particles, turnedOffAxes(node)});
    }

    TextFitReport report;
    std::vector<TextOffence>& offences = report.offences;
    for (const auto& [label, order] : labels) {
        const Rect ink = inkOf(label);
        if (area(ink) <= 0.f) continue;
        ++report.textsJudged;
        // A scrolled row out of its list's window is not on display.
        if (const ui::Layout* clip = clipOf(label); clip != nullptr && !overhang(ink, worldBox(clip), 0).empty()) continue;
        TextOffence offence{pathOf(label), label->getString(), {}};
        auto add = [&](const std::string& problem) {
            offence.problem = problem;
            offences.push_back(offence);
        };
        if (label->isCutOff()) add("cut off: taller than its text area, the last lines are not drawn");
        // Fitting keeps at least a character; a lone ellipsis says the box cannot hold any.
        if (auto* owner = dynamic_cast<ui::Text*>(label->getParent());
            owner != nullptr && label->getString() == "\u2026" && owner->getString() != "\u2026")
            add("cut to nothing: its box cannot hold one character");
        if (std::string out = overhang(ink, screen, 0); !out.empty()) add("outside the window by " + out);
        // The box: the topmost picture drawn before the text under its middle.
        const Vec2 middle(ink.getMidX(), ink.getMidY());
        const Picture* box = nullptr;
        for (const Picture& picture : pictures)
            if (picture.order < order && !picture.backdrop && !picture.particles && !picture.turned &&
                picture.world.containsPoint(middle))
                box = &picture;
        if (box != nullptr) {
            // Buttons and ribbons are nine-slice pictures with round or cut ends.
            const bool rounded = dynamic_cast<ui::Button*>(box->node->getParent()) != nullptr ||
                                 dynamic_cast<Scale9Sprite*>(box->node) != nullptr;
            const float inset = rounded ? std::min(ui::Button::CAPTION_END_MOST,
                                                   ui::Button::CAPTION_END_SHARE * box->world.size.height)
                                        : 0.f;
            if (std::string out = overhang(ink, box->world, inset); !out.empty())
                add("over the edge of \"" + nameOf(box->node) + "\" by " + out);
        }
        // Small pictures drawn over the text (an icon over a digit, sparks over a message).
        for (const Picture& picture : pictures) {
            if (picture.order <= order || picture.backdrop) continue;
            if (picture.particles) {
                // Sparks fly around their emitter: an emitter near the text draws over it.
                const Vec2 emitter = picture.node->convertToWorldSpace(Vec2(0, 0));
                const Rect near(ink.origin.x - PARTICLE_REACH, ink.origin.y - PARTICLE_REACH,
                                ink.size.width + 2 * PARTICLE_REACH, ink.size.height + 2 * PARTICLE_REACH);
                if (near.containsPoint(emitter)) add("particles \"" + nameOf(picture.node) + "\" drawn over it");
                continue;
            }
            if (!closeKin(label, picture.node, COVER_KINSHIP)) continue;
            // A nameless picture in motion is an effect passing over (a coin flying to the pot).
            if (picture.node->getName().empty() && picture.node->getNumberOfRunningActions() > 0) continue;
            if (picture.world.containsPoint(middle) && area(picture.world) >= area(ink)) continue;  // a card over it
            if (intersects(ink, picture.world, COVER_OVERLAP)) add("covered by \"" + nameOf(picture.node) + "\"");
        }
    }
    return report;
}

TextFitReport judgeTexts(TextsJudged judged) {
    Director& director = Director::shared();
    const Vec2 origin = director.getVisibleOrigin();
    const Size size = director.getVisibleSize();
    const Rect screen(origin.x, origin.y, size.width, size.height);
    TextFitReport all = judgeTexts(director.getRunningScene(), screen, judged);
    TextFitReport overlay = judgeTexts(director.getNotificationNode(), screen, judged);
    all.offences.insert(all.offences.end(), overlay.offences.begin(), overlay.offences.end());
    all.textsJudged += overlay.textsJudged;
    return all;
}

std::vector<TextOffence> findTextOffences(TextsJudged judged) { return judgeTexts(judged).offences; }

Rect inkOfText(Node* text) {
    if (auto* widget = dynamic_cast<ui::Text*>(text)) return widget->getVirtualRenderer() ? inkOf(widget->getVirtualRenderer()) : Rect();
    if (auto* label = dynamic_cast<Label*>(text)) return inkOf(label);
    return Rect();
}

}  // namespace engine::automation
