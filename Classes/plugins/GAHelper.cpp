/*
 * Forwards each analytics call to the installed host and does nothing when there is none, so
 * callers need no check of their own. Screens and events are logged first and dispatched straight
 * after, so a hit does not wait for the periodic dispatch that initialize sets up.
 */
#include "plugins/GAHelper.h"

#include "data/UserData.h"
#include "plugins/HostServices.h"

using plugin::HostServices;

GAHelper* GAHelper::shared() {
    static GAHelper* instance = new GAHelper();
    return instance;
}

void GAHelper::initialize() {
    if (HostServices* host = HostServices::installed())
        host->initializeAnalytics(DISPATCH_PERIOD);
}

void GAHelper::startSession() {
    if (HostServices* host = HostServices::installed())
        host->startAnalyticsSession();
}

void GAHelper::stopSession() {
    if (HostServices* host = HostServices::installed())
        host->stopAnalyticsSession();
}

void GAHelper::logScreen(const std::string& name) {
    // Read once into a local, so that the hit and its dispatch go to the same host.
    HostServices* host = HostServices::installed();
    if (host == nullptr)
        return;
    host->logAnalyticsScreen(qozuser::UserData::DEVICE_TYPE + name);
    host->dispatchAnalytics();
}

void GAHelper::logEvent(const std::string& category, const std::string& action, const std::string& label, int value) {
    HostServices* host = HostServices::installed();
    if (host == nullptr)
        return;
    host->logAnalyticsEvent(category, action, qozuser::UserData::DEVICE_TYPE + label, value);
    host->dispatchAnalytics();
}
