/*
 * Looks up the installed host anew at each forwarded call, so a host installed or removed later
 * counts from the next call on.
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

bool mail(const char* subject, const char* to) {
    // A null pointer must not reach the "%s" of the log or the conversion to std::string, so it
    // becomes an empty text first.
    const char* safeSubject = subject != nullptr ? subject : "";
    const char* safeTo = to != nullptr ? to : "";
    engine::log("Subject: %s, mail to: %s", safeSubject, safeTo);
    HostServices* host = HostServices::installed();
    return host != nullptr && host->mail(safeSubject, safeTo);
}

bool openUrl(const std::string& url) {
    engine::log("Open address: %s", url.c_str());
    HostServices* host = HostServices::installed();
    return host != nullptr && host->openUrl(url);
}

bool isConnected() {
    HostServices* host = HostServices::installed();
    // Without a host the answer is yes, so a caller does not take a missing host for a lost
    // connection.
    return host != nullptr ? host->isConnected() : true;
}

std::string getMobileInfo() {
    return "android";
}

}  // namespace nativecall
