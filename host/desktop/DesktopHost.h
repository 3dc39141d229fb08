// The desktop implementation of the host services: a device identifier made once and kept in
// the writable directory, the build's version, vibration through SDL haptics (or a log line),
// mail through the desktop's mail opener, connectivity followed through netlink, advertisements
// as an in-game overlay, analytics as JSON lines in the writable directory, and a push token of
// its own, made once and handed to the push component as a host would.
//
// Wiring: initialize() once at launch, after the writable directory is settled and before the
// push component and the analytics component are initialised; shutdown() once at the end,
// while the director still exists. shutdown() joins the connectivity thread, writes the
// analytics hits still queued and uninstalls the host services.
#pragma once

#include <memory>
#include <string>

#include "AnalyticsLog.h"
#include "ConnectivityMonitor.h"
#include "DesktopAds.h"
#include "DesktopHaptics.h"
#include "MailOpener.h"
#include "plugins/HostServices.h"

namespace desktophost {

struct DesktopHostSettings {
    // Replaces the stored device identifier when not empty (the client's --device-id).
    std::string deviceId;
    // The mail opener, started with "--subject SUBJECT TO".
    std::string mailProgram = MailOpener::DEFAULT_PROGRAM;
    // The browser opener, started with the address as its only argument.
    std::string addressProgram = AddressOpener::DEFAULT_PROGRAM;
    // Record the addresses instead of opening them (the headless client).
    bool recordAddresses = false;
    // Follow the system's connectivity (off: always connected).
    bool watchConnectivity = true;
    // What the watch asks after each change; empty: the system's interfaces.
    ConnectivityMonitor::Probe connectivityProbe;
    // Look for SDL haptic devices (off: vibration is only logged).
    bool useHapticDevices = true;
    // Hand the desktop's push token to the push component at the first frame.
    bool deliverPushToken = true;
};

class DesktopHost : public plugin::HostServices {
public:
    static constexpr char DEVICE_ID_FILE[] = "device-id";
    static constexpr char PUSH_TOKEN_FILE[] = "push-token";
    static constexpr char PUSH_TOKEN_PREFIX[] = "desktop-";
    static constexpr char OPENED_ADDRESSES_FILE[] = "opened-addresses";
    // The build's version, from the project's version in CMake.
    static const char* const VERSION;

    DesktopHost() = default;
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Reads or makes the identifiers, opens the devices, starts the connectivity thread and
    // installs itself as the host services.
    // False, with `error` saying why (also logged), when a stored identifier exists but cannot be
    // read: nothing is installed then, and the client stops.
    bool initialize(const DesktopHostSettings& settings = {}, std::string* error = nullptr);
    void shutdown();

    std::string getUniqueId() override;
    std::string getVersion() override;
    void vibrate(int milliseconds) override;
    bool mail(const std::string& subject, const std::string& to) override;
    // Headless, the address is only recorded (a log line and a line of OPENED_ADDRESSES_FILE);
    // otherwise the address opener starts with it as its one argument.
    bool openUrl(const std::string& url) override;
    bool isConnected() override;

    void initializeAds(const std::string& first, const std::string& second, const std::string& third) override;
    bool showInterstitial() override;
    bool showFullscreen() override;
    void showBanner(bool visible) override;

    void initializeAnalytics(int dispatchPeriodSeconds) override;
    void startAnalyticsSession() override;
    void stopAnalyticsSession() override;
    void logAnalyticsScreen(const std::string& name) override;
    void logAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label,
                           int value) override;
    void dispatchAnalytics() override;

    const std::string& pushToken() const { return pushToken_; }
    ConnectivityMonitor& connectivity() { return connectivity_; }
    DesktopAds& ads() { return ads_; }
    AnalyticsLog& analytics() { return analytics_; }
    // The desktop's share goes out without leaving the game, where a phone's share sheet takes
    // the game to the background and back: wraps the screens' share hook so that a share that
    // went through comes back to the game as on a phone, and the waiting share reward is claimed.
    // Call once the launch has installed the hooks.
    static void comeBackAfterShares();
    MailOpener& mailOpener() { return *mail_; }
    AddressOpener& addressOpener() { return *address_; }
    bool isInitialized() const { return initialized_; }

private:
    bool initialized_ = false;
    std::string deviceId_;
    std::string pushToken_;
    std::unique_ptr<MailOpener> mail_ = std::make_unique<MailOpener>();
    std::unique_ptr<AddressOpener> address_ = std::make_unique<AddressOpener>();
    bool recordAddresses_ = false;
    std::string addressFile_;
    DesktopHaptics haptics_;
    ConnectivityMonitor connectivity_;
    DesktopAds ads_;
    AnalyticsLog analytics_;
};

}  // namespace desktophost
