/*
 * Supplies the do-nothing defaults, so a subclass overrides only what its platform offers; no
 * method is pure virtual.
 */
#include "plugins/AdmobProtocol.h"

namespace plugin {

AdmobProtocol::~AdmobProtocol() = default;

void AdmobProtocol::initialize(const std::string&, const std::string&, const std::string&) {}

bool AdmobProtocol::showInterstitial() {
    return true;
}

bool AdmobProtocol::showFullscreen() {
    return true;
}

void AdmobProtocol::showBanner(bool) {}

}  // namespace plugin
