/*
 * Runs the desktop client from settings to exit status. It loads the options first, then points
 * the process-wide objects (files, preferences, server, content, social network, store) at them,
 * because the host services and the application started afterwards read those shared objects. The
 * backend, screenshot recorder, stop timer and autoplay are attached before the main loop is
 * entered, and they end the run through the Director. Once the loop returns, the host is shut down
 * and the loop's status and the autoplay's result become the exit status.
 */
#include "ClientMain.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <thread>
#include <filesystem>
#include <memory>

#include "AppDelegate.h"
#include "DesktopHost.h"
#include "Autoplay.h"
#include "ClientOptions.h"
#include "GlobalNames.h"
#include "ScreenshotRecorder.h"
#include "WritableFolder.h"
#include "data/ContentConfig.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/ui/RecordingWebViewImpl.h"
#include "engine/ui/WebView.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "msocket/ServerConfig.h"
#include "msocket/SocketController.h"
#include "plugins/NativeCall.h"
#include "plugins/PurchasePlugin.h"
#include "plugins/SocialPlugin.h"
#include "scenes/HomeScene.h"
#ifdef QV_WITH_SDL
#include "engine/backend/sdl/SdlBackend.h"
#endif

extern char** environ;

namespace client {
namespace {

// Returned for settings that cannot be used, and also when the host's services fail to initialize.
constexpr int EXIT_BAD_SETTINGS = 2;
constexpr char QUIT_AFTER_KEY[] = "client.quit-after";

// Flushes after each line, since stdout is fully buffered when it goes to a pipe or a file and a
// reader there would otherwise see the autoplay's progress only late.
void printLine(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

// Whether a window is possible is decided at build time: without QV_WITH_SDL a windowed request is
// logged and gets the headless backend as well, so the result is never null.
std::unique_ptr<engine::Backend> makeBackend(bool headless) {
#ifdef QV_WITH_SDL
    if (!headless) {
        return std::make_unique<engine::SdlBackend>(engine::SdlBackend::Mode::WINDOW);
    }
#else
    if (!headless) {
        engine::log("quorvanta: built without SDL, running headless");
    }
#endif
    auto backend = std::make_unique<engine::HeadlessBackend>(engine::HeadlessBackend::Clock::REAL);
    backend->quitOnTerminationSignals();
    return backend;
}

}  // namespace

// The order of the steps matters: the writable path comes before anything reads preferences, and
// everything is configured before app.run(), which blocks until the game stops.
int runClient(const std::vector<std::string>& arguments) {
    const std::vector<std::string> plans = autoplayPlanNames();
    const ClientOptionsResult loaded = loadClientOptions(arguments, processEnvironment(), plans);
    // Help is tested before the error and counts as a normal run, with its text on stdout and
    // status 0.
    if (loaded.helpRequested) {
        std::fputs(clientHelpText(plans).c_str(), stdout);
        return 0;
    }
    if (!loaded.error.empty()) {
        std::fprintf(stderr, "quorvanta: %s\n", loaded.error.c_str());
        return EXIT_BAD_SETTINGS;
    }
    const ClientOptions& options = loaded.options;
    std::string error;

    engine::FileUtils& files = engine::FileUtils::shared();
    files.setResourceRoot(!options.resourceDir.empty() ? options.resourceDir : QV_CLIENT_RESOURCES);
    if (!std::filesystem::is_directory(files.getResourceRoot())) {
        std::fprintf(stderr, "quorvanta: no resource folder at %s\n", files.getResourceRoot().c_str());
        return EXIT_BAD_SETTINGS;
    }
    if (!options.dataDir.empty()) {
        if (!prepareWritableFolder(options.dataDir, "data", error)) {
            std::fprintf(stderr, "quorvanta: %s\n", error.c_str());
            return EXIT_BAD_SETTINGS;
        }
        // Made absolute so that a later change of working directory does not move the player's
        // files; the trailing slash lets file names be appended directly.
        files.setWritablePath(std::filesystem::absolute(options.dataDir).string() + "/");
        // The preferences must be read again from the new folder, as the language check below
        // depends on the choice stored there.
        engine::UserDefault::shared().reload();
    }

    std::unique_ptr<ScreenshotRecorder> screenshots;
    // Prepared this early so that an unusable folder ends the launch before any service starts.
    // The recorder must outlive the run, because the autoplay's sink keeps a plain pointer to it.
    if (!options.screenshotsDir.empty()) {
        screenshots = std::make_unique<ScreenshotRecorder>(options.screenshotsDir);
        if (!screenshots->prepare(error)) {
            std::fprintf(stderr, "quorvanta: %s\n", error.c_str());
            return EXIT_BAD_SETTINGS;
        }
    }

    if (!options.serverHost.empty()) {
        msocket::ServerConfig server;
        server.host = options.serverHost;
        server.port = options.serverPort;
        msocket::SocketController::shared()->setServerConfig(server);
    }
    if (!options.contentUrl.empty()) {
        ContentConfig::shared().setBaseUrl(options.contentUrl);
    }
    plugin::SocialPluginSettings social;
    if (!options.sandboxUrl.empty())
        social.graphUrl = options.sandboxUrl;
    // The sandbox is the desktop's store too.
    if (!options.sandboxUrl.empty())
        plugin::PurchasePlugin::shared()->configure(options.sandboxUrl);
    if (options.headless) {
        social.mode = plugin::SocialPluginSettings::LoginMode::FORM;
        social.formEmail = options.socialAccount;
        social.formPassword = options.socialPassword;
    } else {
        social.mode = plugin::SocialPluginSettings::LoginMode::BROWSER;
        // The desktop's browser shows the social network's login page (the host's opener).
        social.openBrowser = [](const std::string& url) {
            if (!nativecall::openUrl(url))
                engine::log("##FB cannot start the browser; open this address to sign in: %s", url.c_str());
        };
    }
    plugin::SocialPlugin::shared()->configure(social);
    // What the language dialog would be given on a first start: a stored choice stays.
    engine::UserDefault& preferences = engine::UserDefault::shared();
    // A negative stored id stands for no choice yet. With --language 2, a player whose preferences
    // hold 1 keeps 1, while a new data folder gets 2.
    if (options.language > 0 &&
        preferences.getIntegerForKey(global::PREF_LANG_ID.key, global::PREF_LANG_ID.defaultValue) < 0) {
        preferences.setIntegerForKey(global::PREF_LANG_ID.key, options.language);
        preferences.flush();
    }
    // The host's services come first: the launch's push and analytics components use them.
    desktophost::DesktopHost host;
    desktophost::DesktopHostSettings hostSettings;
    hostSettings.deviceId = options.deviceId;
    hostSettings.useHapticDevices = !options.headless;
    // Headless, an address is recorded instead of opened in a browser.
    hostSettings.recordAddresses = options.headless;
    if (!host.initialize(hostSettings, &error)) {
        std::fprintf(stderr, "quorvanta: %s\n", error.c_str());
        return EXIT_BAD_SETTINGS;
    }
    HomeScene::setFanPageLink(options.fanPage);

    AppDelegate app;
    app.setBackend(makeBackend(options.headless));
    // Headless, a web page is not opened: its address is recorded (and logged by the dialog).
    if (options.headless) {
        engine::ui::WebView::setImplFactory([] { return std::make_unique<engine::ui::RecordingWebViewImpl>(); });
    }

    engine::Director& director = engine::Director::shared();
    if (screenshots) {
        screenshots->start();
    }
    if (options.quitAfterSeconds > 0.0) {
        // Ending the Director makes app.run() return. A plan still in progress at that moment
        // counts as failed below, so the limit has to leave the plan enough time.
        director.getScheduler()->scheduleOnce([](float) { engine::Director::shared().end(); }, &app,
                                              static_cast<float>(options.quitAfterSeconds), QUIT_AFTER_KEY);
    }
    // At the first frame, once the launch has installed the screens' hooks.
    director.getScheduler()->performFunctionInMainThread([] { desktophost::DesktopHost::comeBackAfterShares(); });
    std::unique_ptr<Autoplay> autoplay;
    if (!options.autoplayPlan.empty()) {
        // The plan's name was checked against autoplayPlanNames() when the options were loaded,
        // which is what lets at() be used without a test here. Any result ends the game, and the
        // result itself is read after the loop.
        autoplay = std::make_unique<Autoplay>(autoplayPlans().at(options.autoplayPlan), printLine,
                                              [](Autoplay::Result) { engine::Director::shared().end(); });
        if (screenshots) {
            autoplay->setSnapshotSink(
                [recorder = screenshots.get()](const std::string& name) { recorder->capture(name); });
        }
        autoplay->start();
    }

    // The host is shut down before the status is looked at, so this happens on failed runs too.
    const int status = app.run();
    host.shutdown();
    // A failure of the application itself takes precedence over the autoplay's outcome.
    if (status != 0) {
        return status;
    }
    if (autoplay && autoplay->result() != Autoplay::Result::DONE) {
        // Still RUNNING means something other than the plan ended the game, such as the quit-after
        // timer, so the reason is printed here. Any other result except DONE gives status 1
        // without a further line.
        if (autoplay->result() == Autoplay::Result::RUNNING) {
            printLine("autoplay: failed: the game stopped before the plan was done");
        }
        return 1;
    }
    return 0;
}

}  // namespace client
