/*
 * Stands in for the screens when none are installed: the show, hide and return calls only write a
 * log line, both scene questions answer no, and the text lookup still goes to LocalizedString.
 */
#include "msocket/ScreenServices.h"

#include "data/LocalizedString.h"
#include "engine/base/Log.h"

namespace msocket {

void ScreenServices::showBusyIndicator(const std::string& text) {
    engine::log("Busy indicator shown: %s", text.c_str());
}

void ScreenServices::hideBusyIndicator() {
    engine::log("Busy indicator hidden");
}

void ScreenServices::showNoSignalOverlay() {
    engine::log("No-signal overlay shown");
}

void ScreenServices::hideNoSignalOverlay() {
    engine::log("No-signal overlay hidden");
}

void ScreenServices::returnToLogin() {
    engine::log("Return to the login screen");
}

// With this answer open() asks for the busy indicator, and a series that gives up calls
// returnToLogin.
bool ScreenServices::isStartScreenRunning() {
    return false;
}

bool ScreenServices::isStartScreenLoggingIn() {
    return false;
}

std::string ScreenServices::localizedText(const std::string& key) {
    return LocalizedString(key.c_str());
}

}  // namespace msocket
