// The desktop's stand-in for a host advertisement: a dialog over the running scene in the
// game's dialog look (the info dialog's panel picture, title style and close button), either a
// panel (interstitial) or the whole visible area (full screen). Its look is the layout text
// LAYOUT below, in the layout-file format, so restyling it means editing that text only.
#pragma once

#include "base/widget/BaseDialog.h"

namespace desktophost {

class AdOverlay : public BaseDialog {
public:
    static constexpr char NAME[] = "adoverlay";
    // Above every screen's dialogs.
    static constexpr int Z_ORDER = 10000;
    static const char* const LAYOUT;

    static AdOverlay* create(bool fullscreen);

    void _initElement() override;
    // Shown at Z_ORDER among the parent's children.
    void show(engine::Node* parent) override;
    void onExit() override;
    // Called once when the overlay leaves the scene graph, however that happens.
    void setExitCallback(std::function<void()> callback) { exitCallback_ = std::move(callback); }
    bool isFullscreen() const { return fullscreen_; }

private:
    bool fullscreen_ = false;
    std::function<void()> exitCallback_;
};

}  // namespace desktophost
