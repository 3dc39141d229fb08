/*
 * Passes advertising requests down to one platform object and turns the host's interstitial events
 * into notifications. Requests and events do not meet here: no method records whether an
 * advertisement is loaded or open.
 */
#include "plugins/Admob.h"

#include "GlobalNames.h"
#include "engine/base/NotificationCenter.h"
#include "plugins/AdmobAndroid.h"

namespace plugin {

Admob* Admob::getInstance() {
    static Admob* instance = new Admob();
    return instance;
}

Admob::Admob() : platform(std::make_unique<AdmobAndroid>()) {}

// The first two ids are also kept here for the getters; the third goes only to the platform.
void Admob::initialize(const std::string& id1, const std::string& id2, const std::string& id3) {
    firstUnitId = id1;
    secondUnitId = id2;
    platform->initialize(id1, id2, id3);
}

bool Admob::showInterstitial() {
    return platform->showInterstitial();
}

bool Admob::showFullscreen() {
    return platform->showFullscreen();
}

void Admob::showBanner(bool visible) {
    platform->showBanner(visible);
}

void Admob::interstitialDidLoaded() {
    engine::NotificationCenter::shared().postNotification(global::INTERSTITIAL_LOADED);
}

void Admob::interstitialDidFailLoad() {
    engine::NotificationCenter::shared().postNotification(global::INTERSTITIAL_FAIL_LOADED);
}

void Admob::interstitialDidOpen() {
    engine::NotificationCenter::shared().postNotification(global::INTERSTITIAL_OPEN);
}

void Admob::interstitialDidClosed() {
    engine::NotificationCenter::shared().postNotification(global::INTERSTITIAL_CLOSED);
}

}  // namespace plugin
