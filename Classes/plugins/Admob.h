// The advertising facade the screens use: the unit ids of the login reply go to the platform
// implementation, show requests are forwarded, and the host's advertising events come back as
// the notifications "interstitial_loaded", "interstitial_fail_loaded", "interstitial_open" and
// "interstitial_closed" (no object), which the home screen observes. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "plugins/AdmobProtocol.h"

namespace plugin {

class Admob {
public:
    // Created with its AdmobAndroid on first use, never destroyed.
    static Admob* getInstance();

    void initialize(const std::string& id1, const std::string& id2, const std::string& id3);
    bool showInterstitial();
    bool showFullscreen();
    void showBanner(bool visible);

    void interstitialDidLoaded();
    void interstitialDidFailLoad();
    void interstitialDidOpen();
    void interstitialDidClosed();

    const std::string& getFirstUnitId() const { return firstUnitId; }
    const std::string& getSecondUnitId() const { return secondUnitId; }

private:
    Admob();

    std::string firstUnitId;
    std::string secondUnitId;
    std::unique_ptr<AdmobProtocol> platform;
};

}  // namespace plugin
