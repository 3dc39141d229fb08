// The first practice game's guide: the shared speech card that holds each step's text and the
// gold arrow pointing up at the control being explained. The lit windows themselves are cut
// with pictures other screens already ship ("seperator.png", "right_ans_bg.png").
#include "ArtKit.h"

namespace artgen {
namespace {

void drawOfflineTutorial(const Output& out) {
    writePicture(out.res, "offtut_card.png", guideCard(96, 84, 22));
    writePicture(out.res, "offtut_arrow.png", guideArrow(44, 52, true));
}

}  // namespace

QV_ART_GENERATOR("60-offline-tutorial", drawOfflineTutorial);

}  // namespace artgen
