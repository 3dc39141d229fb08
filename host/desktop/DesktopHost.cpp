/*
 * Connects the game's host service calls to the desktop parts behind them and passes connectivity
 * changes and the push token back through HostCallbacks. initialize() settles the identifiers
 * first, then prepares the parts, and installs the object as the host services last. shutdown()
 * uninstalls it before taking the parts down. initialized_ marks the time between the two, and
 * most of the other methods only forward to one part.
 */
#include "DesktopHost.h"

#include <fstream>
#include <functional>

#include "StoredIdentifier.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "plugins/HostCallbacks.h"
#include "scenes/ScreenHooks.h"

namespace desktophost {

using plugin::HostCallbacks;

const char* const DesktopHost::VERSION = QV_DESKTOP_VERSION;

namespace {
// The scheduler key of the periodic analytics dispatch.
constexpr char ANALYTICS_TIMER[] = "desktop-analytics-dispatch";
}  // namespace

DesktopHost::~DesktopHost() {
    shutdown();
}

bool DesktopHost::initialize(const DesktopHostSettings& settings, std::string* error) {
    // A repeated call starts by taking down the earlier setup; on a fresh object this does
    // nothing.
    shutdown();
    const std::string writable = engine::FileUtils::shared().getWritablePath();
    std::string problem;
    deviceId_ = settings.deviceId;
    // An identifier given in the settings is used as it is, and the stored one is neither read nor
    // replaced. The push token is loaded or made in either case. A failure returns before anything
    // is opened or installed, with both identifiers cleared.
    if ((deviceId_.empty() && !StoredIdentifier::loadOrCreate(writable + DEVICE_ID_FILE, "", deviceId_, problem)) ||
        !StoredIdentifier::loadOrCreate(writable + PUSH_TOKEN_FILE, PUSH_TOKEN_PREFIX, pushToken_, problem)) {
        // Without its identity the game would sign in as someone new: it does not start.
        engine::log("desktop host: %s", problem.c_str());
        if (error)
            *error = problem;
        deviceId_.clear();
        pushToken_.clear();
        return false;
    }
    mail_ = std::make_unique<MailOpener>(settings.mailProgram);
    address_ = std::make_unique<AddressOpener>(settings.addressProgram);
    recordAddresses_ = settings.recordAddresses;
    addressFile_ = writable + OPENED_ADDRESSES_FILE;
    haptics_.open(settings.useHapticDevices);
    analytics_.open(writable + AnalyticsLog::FILE_NAME);
    if (settings.watchConnectivity) {
        // The listener runs on the monitor's thread, so it captures nothing of this object and
        // only passes the state on. A failed start does not stop the launch: isConnected() then
        // asks the probe on each call.
        connectivity_.start(settings.connectivityProbe, [](bool connected) {
            HostCallbacks::onNetworkState(connected ? HostCallbacks::NETWORK_CONNECTED
                                                    : HostCallbacks::NETWORK_DISCONNECTED);
        });
    } else {
        // With no watch running, isConnected() returns the probe's answer, here a constant true.
        connectivity_.setProbe([] { return true; });
    }
    // Installed only now because from here on the game can call in, and mail_, address_, haptics_
    // and analytics_ have to be ready by then.
    plugin::HostServices::install(this);
    initialized_ = true;
    if (settings.deliverPushToken)
        HostCallbacks::onRegistrationToken(pushToken_);
    return true;
}

void DesktopHost::shutdown() {
    if (!initialized_)
        return;
    // Cleared first, so a later call, such as the destructor's after an explicit shutdown(),
    // returns at once.
    initialized_ = false;
    // Another host may have been installed in the meantime; only this object's own registration is
    // taken back.
    if (plugin::HostServices::installed() == this)
        plugin::HostServices::install(nullptr);
    // Joins the monitor's thread, so no further network state is reported while the rest is taken
    // down.
    connectivity_.stop();
    // The timer's function holds `this` and must not outlive the object. The dispatch after it
    // writes the hits queued since the timer last ran.
    engine::Director::shared().getScheduler()->unschedule(ANALYTICS_TIMER, this);
    analytics_.dispatch();
    ads_.shutdown();
    haptics_.close();
    mail_->reap(false);
    address_->reap(false);
}

std::string DesktopHost::getUniqueId() {
    return deviceId_;
}

std::string DesktopHost::getVersion() {
    return VERSION;
}

void DesktopHost::vibrate(int milliseconds) {
    haptics_.vibrate(milliseconds);
}

bool DesktopHost::mail(const std::string& subject, const std::string& to) {
    return mail_->open(subject, to);
}

void DesktopHost::comeBackAfterShares() {
    std::function<void(std::function<void(bool)>)> share = screenhooks::current().share;
    if (!share)
        return;
    // The wrapper keeps a copy of the previous hook and takes its place. Each call of this
    // function adds another layer, so calling it twice would send the game on two round trips per
    // share. With no hook installed there is nothing to wrap, which is why the launch has to set
    // the hooks first.
    screenhooks::current().share = [share](std::function<void(bool)> done) {
        share([done](bool ok) {
            // The screen hears the result before the round trip is queued, so it already knows of
            // the share when the game comes back. A failed share reports false and causes no round
            // trip.
            if (done)
                done(ok);
            if (ok)
                comeBackToTheGame();
        });
    };
}

bool DesktopHost::openUrl(const std::string& url) {
    if (recordAddresses_) {
        engine::log("desktop host: address recorded: %s", url.c_str());
        // Opened for appending, so addresses from earlier runs stay in the file, one per line.
        std::ofstream(addressFile_, std::ios::app) << url << "\n";
        return true;
    }
    return address_->open(url);
}

bool DesktopHost::isConnected() {
    return connectivity_.isConnected();
}

void DesktopHost::initializeAds(const std::string& first, const std::string& second, const std::string& third) {
    ads_.initialize(first, second, third);
}

bool DesktopHost::showInterstitial() {
    return ads_.show(false);
}

bool DesktopHost::showFullscreen() {
    return ads_.show(true);
}

void DesktopHost::showBanner(bool visible) {
    ads_.showBanner(visible);
}

void DesktopHost::initializeAnalytics(int dispatchPeriodSeconds) {
    engine::Scheduler* scheduler = engine::Director::shared().getScheduler();
    // The old timer goes first, so a new period replaces it: 30 followed by 60 leaves one timer of
    // 60 seconds. Zero or a negative period leaves none, and hits then wait for
    // dispatchAnalytics() or shutdown().
    scheduler->unschedule(ANALYTICS_TIMER, this);
    if (dispatchPeriodSeconds > 0)
        scheduler->schedule([this](float) { analytics_.dispatch(); }, this, static_cast<float>(dispatchPeriodSeconds),
                            false, ANALYTICS_TIMER);
}

void DesktopHost::startAnalyticsSession() {
    analytics_.sessionStarted();
}

void DesktopHost::stopAnalyticsSession() {
    analytics_.sessionStopped();
}

void DesktopHost::logAnalyticsScreen(const std::string& name) {
    analytics_.screen(name);
}

void DesktopHost::logAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label,
                                    int value) {
    analytics_.event(category, action, label, value);
}

void DesktopHost::dispatchAnalytics() {
    analytics_.dispatch();
}

}  // namespace desktophost
