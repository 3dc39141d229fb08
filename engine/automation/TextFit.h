// Checks that every text on display is drawn where a player can read all of it: inside the box
// it sits on (the button, ribbon, card or panel picture under its middle), inside the window,
// not cut short by its own text area and not covered by a small picture drawn over it (an icon
// over the last digit). The screen tests and the picture book run it on each screen and dialog.
//
// A text's extent is its ink (the drawn pixels of its picture), so the empty margin of a line
// does not count. Texts in a clipping panel (a scrolled list) are judged only while they are
// wholly inside it; faded-out and hidden texts are not judged.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {
class Node;
}

namespace engine::automation {

struct TextOffence {
    std::string node;     // the text node's path of names below the scene ("dialo/titletxt")
    std::string text;     // what it shows
    std::string problem;  // "over the edge of \"ribbon\" by 12 px at the right", ...

    std::string describe() const;
};

// Which texts to judge: all shown, or only those at rest (neither they nor any parent running an
// action), for a look taken at any moment rather than once a screen has settled.
enum class TextsJudged { ALL, AT_REST };

struct TextFitReport {
    std::vector<TextOffence> offences;
    size_t textsJudged = 0;  // texts with ink that were looked at
};

// Every offence under `root`, judged against the window `screen` (world space, points).
TextFitReport judgeTexts(Node* root, const Rect& screen, TextsJudged judged = TextsJudged::ALL);
// The same for the running scene and the node above every scene, against the visible area.
TextFitReport judgeTexts(TextsJudged judged = TextsJudged::ALL);
std::vector<TextOffence> findTextOffences(TextsJudged judged = TextsJudged::ALL);
// The drawn ink of a text (a label or a text widget's label) in world space; empty when it draws
// nothing. For checks that two texts do not draw over each other.
Rect inkOfText(Node* text);

}  // namespace engine::automation
