// The advertising implementation that forwards every operation to the host (the installed
// HostServices: the Android activity through the bridge, or the desktop's overlay). The show
// operations return whether the host could take the request; false without a host.
#pragma once

#include "plugins/AdmobProtocol.h"

class AdmobAndroid : public plugin::AdmobProtocol {
public:
    void initialize(const std::string& first, const std::string& second, const std::string& third) override;
    bool showInterstitial() override;
    bool showFullscreen() override;
    void showBanner(bool visible) override;
};
