// Advertising on the desktop: an interstitial or full-screen request opens an AdOverlay over
// the running scene and raises, through the same hand-off as the Android host, "loaded" and
// "open"; its close button (or the scene going away) raises "closed". On a phone an
// advertisement is a window of its own: the game goes to the background while it shows and
// comes back when it closes, which reconnects and so claims a watched video's reward. The
// overlay shares the game's window, so its close button sends the game on that round trip (the
// application's background and foreground). A request with no
// scene to show on, or while an advertisement is open, raises "failed to load". The banner is
// a strip along the bottom of the running scene. Main thread only.
#pragma once

#include <string>

namespace engine {
class Node;
}

namespace desktophost {

class AdOverlay;

// What a phone does around another application in front of the game (an advertisement, a
// share): the game goes to the background and comes back, after the work queued so far. The
// connection reopens on the way back, and screens that wait for that (a reward's claim) go on.
void comeBackToTheGame();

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
    // `backToGame`: the player closed it, so the game comes back as from the phone's ad window.
    void overlayGone(AdOverlay* overlay, bool backToGame);

    std::string unitIds_[3];
    AdOverlay* overlay_ = nullptr;    // retained while open
    engine::Node* banner_ = nullptr;  // retained while shown
};

}  // namespace desktophost
