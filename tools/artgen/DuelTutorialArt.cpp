// The matchmaking and duel guides: the shared speech card and the gold arrow pointing down at the
// explained control. The lit windows' stencils are other screens' pictures ("bg_ranking.png",
// "seperator.png"); the close button is the dialogs' own.
#include "ArtKit.h"

namespace artgen {
namespace {

void drawDuelTutorial(const Output& out) {
    writePicture(out.res, "tutduel_card.png", guideCard(96, 72, 22));
    writePicture(out.res, "tutduel_pointer.png", guideArrow(48, 56, false));
}

}  // namespace

QV_ART_GENERATOR("50-duel-tutorial", drawDuelTutorial);

}  // namespace artgen
