// The coin shop: the card of a coin pack, piles of coins that grow with the pack, and the price
// tag on each card.
#include <algorithm>
#include <cmath>

#include "ArtKit.h"

namespace artgen {
namespace {

// One coin seen from the front with its rim and a "$".
Image coin(int size) {
    Image image(size, size);
    const float c = size / 2.f;
    fillCircle(image, c, c + 2, c - 1, Color4B(0, 0, 0, 60));
    fillCircle(image, c, c, c - 1, rgba(theme::PANEL_EDGE));
    fillCircle(image, c, c, c - 4, rgba(theme::GOLD));
    fillCircle(image, c - c * 0.3f, c - c * 0.3f, c * 0.25f, Color4B(255, 255, 255, 90));
    Image mark(size, size);
    label(mark, "$", std::max(10, size / 2), rgba(theme::PANEL_EDGE));
    stamp(image, mark, 0, 0);
    return image;
}

// A pile of `coins` coins: rows of coins, each row narrower, the front ones last.
Image coinPile(int coins) {
    const int w = 150, h = 120, size = 44;
    Image image(w, h);
    Image one = coin(size);
    int left = coins, row = 0;
    while (left > 0) {
        const int inRow = std::min(left, std::max(1, 3 - row));
        const int y = h - size - row * (size * 2 / 3);
        const int x0 = (w - inRow * (size - 8) - 8) / 2;
        for (int i = 0; i < inRow; ++i)
            stamp(image, one, x0 + i * (size - 8), y);
        left -= inRow;
        ++row;
    }
    return image;
}

// The card behind a pack: a panel of the bar's colour with a gold rim and a lighter top.
Image packCard(bool pressed) {
    const int w = 200, h = 232;
    Image image(w, h);
    stamp(image, panel(w, h - 4, Color4B(0, 0, 0, 90), 22, 0), 0, 4);
    Color4B face = pressed ? mix(rgba(theme::BAR), rgba(theme::SKY_TOP), 0.8f) : rgba(theme::SKY_TOP);
    stamp(image, panel(w, h - 6, rgba(theme::GOLD), 22, 0), 0, pressed ? 2 : 0);
    stamp(image, panel(w - 8, h - 14, face, 18, 0), 4, pressed ? 6 : 4);
    // A soft gold light behind the coins, fading outwards.
    for (int ring = 0; ring < 8; ++ring)
        fillCircle(image, w / 2.f, 92, 70.f - ring * 7, Color4B(255, 204, 51, 10));
    return image;
}

// The price tag at the foot of a card.
Image priceTag() {
    Image image(160, 52);
    stamp(image, panel(160, 50, Color4B(0, 0, 0, 80), 24, 0), 0, 2);
    stamp(image, panel(160, 48, rgba(theme::SECONDARY), 24, 2), 0, 0);
    return image;
}

void drawCharging(const Output& out) {
    writePicture(out.res, "shop_pack_card.png", packCard(false));
    writePicture(out.res, "shop_pack_card_pressed.png", packCard(true));
    writePicture(out.res, "shop_price_tag.png", priceTag());
    const int piles[] = {1, 3, 5, 6};
    for (int i = 0; i < 4; ++i)
        writePicture(out.res, "shop_coins_" + std::to_string(i + 1) + ".png", coinPile(piles[i]));
}

}  // namespace

QV_ART_GENERATOR("charging", drawCharging);

}  // namespace artgen
