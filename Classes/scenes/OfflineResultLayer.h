// What the two result dialogs of offline play share: the layout's common nodes (the shade
// "toplo", the clock stamp "clocksp", the panel "dialo", the result picture, the back and share
// buttons and the share banner), the entry animation, the way home and the screenshot share.
// The dialogs take every touch, so nothing below them can be pressed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Layer.h"
#include "scenes/ScreenshotShare.h"

namespace engine {
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

class OfflinePlayScene;

class OfflineResultLayer : public engine::Layer {
public:
    static constexpr int Z_ORDER = 950;
    static constexpr float HOME_FADE_SECONDS = 0.5f;

    ~OfflineResultLayer() override;
    void onEnter() override;
    void onExit() override;

    engine::ui::Button* getBackButton() const { return _backButton; }
    engine::ui::Button* getShareButton() const { return _shareButton; }
    engine::Node* getResultIcon() const { return _resultIcon; }

protected:
    // Loads the layout and finds the shared nodes; false when the layout or its shade is missing.
    bool buildFrom(const char* layout);
    // Adds the layer to the screen and runs the shade, the clock stamp, the panel and the
    // result picture in.
    void runIn(OfflinePlayScene* scene);
    // Shows `button` after `wait` seconds, fading in.
    static void appearAfter(engine::Node* button, float wait);
    // The share button: hide `buttons`, show the banner, share the screen with `caption`, and
    // give the buttons back once the share reports its end.
    void share(const std::string& caption, std::vector<engine::Node*> buttons);
    // Runs `work` on the main thread with this layer kept alive until it has run or been dropped.
    void runOnMainThread(std::function<void()> work);
    // The score the analytics event reports.
    virtual int analyticsScore() const = 0;
    // The analytics category of the finished game ("pra_finish" or the mission's).
    virtual const char* analyticsCategory() const = 0;

    engine::Node* _background = nullptr;
    engine::Node* _panel = nullptr;
    engine::Node* _clock = nullptr;
    engine::Node* _shareBanner = nullptr;
    engine::ui::Text* _appName = nullptr;
    engine::ui::Button* _backButton = nullptr;
    engine::ui::Button* _shareButton = nullptr;
    engine::Node* _resultIcon = nullptr;
    OfflinePlayScene* _scene = nullptr;

private:
    void __shareEnded(bool failed);

    std::vector<engine::Node*> _sharedButtons;
    ScreenshotShare _share;
};
