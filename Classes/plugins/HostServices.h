// The one interface between the core and the host it runs in: device services (identifier,
// version, vibration, mail, connectivity), advertising and analytics. The desktop host and the
// Android bridge each implement it and install their instance at launch; the core reaches it
// only through nativecall, AdmobAndroid and GAHelper. Every call comes from the main thread.
//
// With nothing installed (a test, a host that has not started yet) the callers fall back to
// the defaults a host without the method gives: empty texts, "connected", nothing shown.
#pragma once

#include <string>

namespace plugin {

class HostServices {
public:
    virtual ~HostServices() = default;

    // Device.
    virtual std::string getUniqueId() = 0;
    virtual std::string getVersion() = 0;
    virtual void vibrate(int milliseconds) = 0;
    // Whether the mail composer could be opened.
    virtual bool mail(const std::string& subject, const std::string& to) = 0;
    virtual bool isConnected() = 0;
    // Opens an address in the system's browser; whether it could. A host without one says no.
    virtual bool openUrl(const std::string& url) {
        (void)url;
        return false;
    }

    // Advertising. The show calls return whether the host could take the request at all; what
    // becomes of it comes back later as an advertising event (HostCallbacks::onAdEvent).
    virtual void initializeAds(const std::string& first, const std::string& second, const std::string& third) = 0;
    virtual bool showInterstitial() = 0;
    virtual bool showFullscreen() = 0;
    virtual void showBanner(bool visible) = 0;

    // Analytics hits: queued by the host and sent at a dispatch (or every dispatch period).
    virtual void initializeAnalytics(int dispatchPeriodSeconds) = 0;
    virtual void startAnalyticsSession() = 0;
    virtual void stopAnalyticsSession() = 0;
    virtual void logAnalyticsScreen(const std::string& name) = 0;
    virtual void logAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label,
                                   int value) = 0;
    virtual void dispatchAnalytics() = 0;

    // The host's instance (not owned); null uninstalls. The host keeps it alive until it
    // installs null again, at its shutdown. Also routes the sound component's vibration here.
    static void install(HostServices* services);
    static HostServices* installed();
};

}  // namespace plugin
