/*
 * Relays advertising calls to the installed host, which is looked up anew on every call, so a host
 * installed later is picked up. Without a host, initialize and showBanner do nothing.
 */
#include "plugins/AdmobAndroid.h"

#include "plugins/HostServices.h"

using plugin::HostServices;

void AdmobAndroid::initialize(const std::string& first, const std::string& second, const std::string& third) {
    if (HostServices* host = HostServices::installed())
        host->initializeAds(first, second, third);
}

bool AdmobAndroid::showInterstitial() {
    HostServices* host = HostServices::installed();
    return host != nullptr && host->showInterstitial();
}

bool AdmobAndroid::showFullscreen() {
    HostServices* host = HostServices::installed();
    return host != nullptr && host->showFullscreen();
}

void AdmobAndroid::showBanner(bool visible) {
    if (HostServices* host = HostServices::installed())
        host->showBanner(visible);
}
