// Advertising on the desktop: an interstitial or full-screen request opens an AdOverlay over
// the running scene and raises, through the same hand-off as the Android host, "loaded" and
// "open"; its close button (or the scene going away) raises "closed". A request with no
// scene to show on, or while an advertisement is open, raises "failed to load". The banner is
// a strip along the bottom of the running scene. Main thread only.
#pragma once

#include <string>

namespace engine {
class Node;
}

namespace desktophost {

class AdOverlay;

class DesktopAds {
public:
    static constexpr char BANNER_NAME[] = "adbanner";
    static constexpr float BANNER_HEIGHT = 60.f;

    ~DesktopAds();

    void initialize(const std::string& first, const std::string& second, const std::string& third);
    // Both return true: the request was taken; the outcome comes as advertising events.
    bool show(bool fullscreen);
    void showBanner(bool visible);
    // Removes what is shown (raising "closed" for an open advertisement).
    void shutdown();

    AdOverlay* openOverlay() const { return overlay_; }
    engine::Node* banner() const { return banner_; }
    const std::string& unitId(int index) const { return unitIds_[index]; }

private:
    void overlayGone(AdOverlay* overlay);

    std::string unitIds_[3];
    AdOverlay* overlay_ = nullptr;    // retained while open
    engine::Node* banner_ = nullptr;  // retained while shown
};

}  // namespace desktophost
