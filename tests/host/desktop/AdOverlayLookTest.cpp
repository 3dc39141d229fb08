// The advertisement overlay drawn as on the desktop window (338 × 600 at the fixed-height
// 480 × 800 design): the dimmed screen, the dialog panel in the middle and the close button in
// its corner, each where the layout puts it. QV_SCREENSHOT_DIR, when set, keeps the pictures.

#include <cstdlib>

#include "AdOverlay.h"
#include "DesktopTestSupport.h"
#include "engine/image/Image.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/Button.h"

#if QV_WITH_SDL

namespace {

using desktophost::AdOverlay;

class AdOverlayLook : public desktoptest::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        engine::Director& director = engine::Director::shared();
        director.setFrameSize(engine::Size(338, 600));
        director.setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
        // A bright screen under the overlay, so that its dimming shows.
        scene->addChild(engine::LayerColor::create(engine::Color4B(250, 250, 250, 255)));
    }
    engine::Image frame(const char* name) {
        engine::Image image;
        engine::utils::renderFrame(image);
        if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
            image.saveToFile(std::string(dir) + "/" + name + ".png");
        return image;
    }
    // The pixel under a design point (y upwards).
    static engine::Color4B pixel(const engine::Image& image, engine::Vec2 design) {
        const float scale = 600.f / 800.f;
        const int x = static_cast<int>(design.x * scale);
        const int y = image.getHeight() - 1 - static_cast<int>(design.y * scale);
        const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
        return engine::Color4B(p[0], p[1], p[2], p[3]);
    }
};

TEST_F(AdOverlayLook, ThePanelAndItsCloseButtonSitOverTheDimmedScreen) {
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "full screen" : "interstitial");
        AdOverlay* overlay = AdOverlay::create(fullscreen);
        overlay->show(scene);
        frames(10);  // the entry animation
        const engine::Image image = frame(fullscreen ? "ad-fullscreen" : "ad-interstitial");
        ASSERT_EQ(image.getWidth(), 338);
        ASSERT_EQ(image.getHeight(), 600);
        const engine::Size visible = engine::Director::shared().getVisibleSize();

        const engine::Color4B corner = pixel(image, engine::Vec2(4, 4));
        if (fullscreen) {
            EXPECT_NE(corner.r, 250) << "the panel covers the whole screen";
        } else {
            EXPECT_LT(corner.r, 120) << "the screen around the panel is dimmed";
        }
        // Beside the play badge, the advertisement's video screen (the sky's purple).
        const engine::Color4B middle = pixel(image, engine::Vec2(visible.width / 2 - 120, visible.height / 2));
        EXPECT_GT(middle.b, middle.r) << "the video screen fills the panel's middle";
        EXPECT_GT(middle.b, 100) << "the video screen fills the panel's middle";

        engine::ui::Button* close = overlay->getCloseButton();
        ASSERT_NE(close, nullptr);
        const engine::Vec2 at = close->convertToWorldSpace(
            engine::Vec2(close->getContentSize().width / 2, close->getContentSize().height / 2));
        EXPECT_GT(at.x, visible.width / 2);
        EXPECT_GT(at.y, visible.height / 2);
        EXPECT_LT(at.x, visible.width);
        EXPECT_LT(at.y, visible.height);
        // Beside the cross in its middle.
        const engine::Color4B button =
            pixel(image, close->convertToWorldSpace(
                             engine::Vec2(close->getContentSize().width * 0.2f, close->getContentSize().height / 2)));
        EXPECT_NE(button.r + button.g + button.b, middle.r + middle.g + middle.b) << "the close button is drawn";
        overlay->removeFromParent();
    }
}

}  // namespace

#endif
