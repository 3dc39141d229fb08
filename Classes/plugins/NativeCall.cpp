/*
 * Except for getMobileInfo(), the calls here look the host up anew each time, so a host installed
 * late is used from the next call on.
 */
#include "plugins/NativeCall.h"

#include "engine/base/Log.h"
#include "plugins/HostServices.h"

namespace nativecall {

using plugin::HostServices;

std::string getUniqueId() {
    HostServices* host = HostServices::installed();
    return host != nullptr ? host->getUniqueId() : std::string();
}

std::string getVersion() {
    HostServices* host = HostServices::installed();
    return host != nullptr ? host->getVersion() : std::string();
}

void vibrate(int milliseconds) {
    if (HostServices* host = HostServices::installed())
        host->vibrate(milliseconds);
}

void mail(const char* subject, const char* to) {
    // Passing a null pointer to a %s format is undefined, so null becomes "" before the log line
    // and the host see it.
    const char* safeSubject = subject != nullptr ? subject : "";
    const char* safeTo = to != nullptr ? to : "";
    engine::log("Subject: %s, mail to: %s", safeSubject, safeTo);
    if (HostServices* host = HostServices::installed())
        host->mail(safeSubject, safeTo);
}

bool isConnected() {
    HostServices* host = HostServices::installed();
    // Without a host the answer is true, so callers go on and try the network.
    return host != nullptr ? host->isConnected() : true;
}

std::string getMobileInfo() {
    return "android";
}

}  // namespace nativecall
