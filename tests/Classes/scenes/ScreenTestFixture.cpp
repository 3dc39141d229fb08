/*
 * Runs the client inside the test process against a real server and a store sandbox, both started
 * as child processes for the suite. The sandbox comes up first because the server takes its
 * address as an argument, and they are stopped in the reverse order. SetUp gives each test a
 * writable folder of its own and puts the process-wide singletons back to a known state; TearDown
 * closes connections and lets leftover work end before the next test. Frames advance by a fixed
 * step in step(), while server, downloads and workers go on in real time. Log lines may come from
 * several threads and are kept behind a mutex.
 */
#include "ScreenTestFixture.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "GlobalNames.h"
#include "base/widget/BusyDialog.h"
#include "data/AssetHelper.h"
#include "data/ContentConfig.h"
#include "data/DataBaseHelper.h"
#include "data/LanguagePack.h"
#include "data/LocalizedString.h"
#include "data/MissionInfo.h"
#include "data/UserData.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/Texture2D.h"
#include "engine/text/Label.h"
#include "engine/ui/Text.h"
#include "engine/network/HttpClient.h"
#include "engine/input/InputDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "msocket/ServerConfig.h"
#include "msocket/SocketController.h"
#include "scenes/GameScreens.h"
#include "scenes/HomeScene.h"
#include "scenes/NoWifiSignalDialog.h"
#include "scenes/ScreenHooks.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"
#include "plugins/AvatarFBLoader.h"
#include "plugins/FacebookHelper.h"
#include "plugins/SocialHooks.h"
#include "plugins/PurchasePlugin.h"
#include "plugins/SocialPlugin.h"

namespace fs = std::filesystem;

namespace screentest {

namespace {

// Shared by disableGuides() and by enableGuides() with an empty list, so a key added here is
// covered by both.
constexpr const char* GUIDE_KEYS[] = {global::PREF_HELP_USER.key, global::PREF_HELP_FIND.key,
                                      global::PREF_HELP_OFFLINE.key};

// Stored, so that a test restarting the preferences store keeps them off.
void disableGuides() {
    engine::UserDefault& store = engine::UserDefault::shared();
    for (const char* key : GUIDE_KEYS)
        store.setBoolForKey(key, false);
    store.flush();
}

// Counts tests across the suites of the process; the first is number 1. It keeps client folders
// and device ids apart.
std::atomic<int> testCounter{0};
// Keeps its last value from one test to the next; step() reads it on each frame.
std::atomic<bool> realTimeFrames{false};

}  // namespace

// ---- the server -------------------------------------------------------------------------------

bool LiveServer::start(const fs::path& dataDir, const fs::path& contentDir,
                       const std::vector<std::string>& extraArguments) {
    // Needed before the start, because the log file is placed in this folder.
    fs::create_directories(dataDir);
    // An empty contentDir stands for the content made by the build. The server listens on the
    // loopback address only.
    std::vector<std::string> settings = {
        "--listen",      "127.0.0.1",
        "--data-dir",    dataDir.string(),
        "--content-dir", contentDir.empty() ? std::string(QV_BUILT_CONTENT_DIR) : contentDir.string()};
    // Added after the fixed settings, so a suite's own arguments come last on the command line.
    settings.insert(settings.end(), extraArguments.begin(), extraArguments.end());
    process_ = std::make_unique<servertest::ServerProcess>(QV_SERVER_BINARY, settings, (dataDir / "server.log").string());
    if (process_->start())
        return true;
    // Copied out first: the text belongs to the process object, which the next line destroys.
    // After a failed start the pointer is null, so stop() and kill() do nothing.
    error_ = process_->error();
    process_.reset();
    return false;
}

// SIGTERM can be handled, so the server may wind down in order. Without a running process the call
// has no effect.
void LiveServer::stop() {
    if (process_)
        process_->stop(SIGTERM);
    process_.reset();
}

// SIGKILL cannot be caught: the server disappears without any closing work, as in a crash. The
// data folder is left in place, so start() can be called on it again.
void LiveServer::kill() {
    if (process_)
        process_->stop(SIGKILL);
    process_.reset();
}

// Follows the same steps as the server's start, with the error text saved before the process
// object goes.
bool LiveSandbox::start(const fs::path& dataDir) {
    fs::create_directories(dataDir);
    process_ = servertest::ServerProcess::sandbox(QV_SANDBOX_BINARY, {"--data-dir", dataDir.string()},
                                                  (dataDir / "sandbox.log").string());
    if (process_->start())
        return true;
    error_ = process_->error();
    process_.reset();
    return false;
}

void LiveSandbox::stop() {
    if (process_)
        process_->stop(SIGTERM);
    process_.reset();
}

// ---- the suite --------------------------------------------------------------------------------

LiveServer& ScreenTest::server() {
    // One object for the process, shared by the suites that use this fixture; it holds no child
    // process until start().
    static LiveServer instance;
    return instance;
}

// The process id keeps test programs running side by side apart: process 4242 works in
// "qv-screens-4242". The path is worked out once, on the first call.
fs::path ScreenTest::scratch() {
    static const fs::path path = fs::temp_directory_path() / ("qv-screens-" + std::to_string(::getpid()));
    return path;
}

LiveSandbox& ScreenTest::sandbox() {
    static LiveSandbox instance;
    return instance;
}

// The default without extra server arguments. A suite that needs some calls startSuite() itself
// with its list.
void ScreenTest::SetUpTestSuite() {
    startSuite({});
}

void ScreenTest::startSuite(const std::vector<std::string>& serverArguments) {
    // Clears what an earlier suite of this process left, so the server starts on an empty data
    // folder.
    fs::remove_all(scratch());
    if (!sandbox().start(scratch() / "sandbox"))
        FAIL() << sandbox().error();
    // The sandbox's address is known only once it runs, which fixes the order of the two starts.
    std::vector<std::string> arguments = {"--sandbox-url", sandbox().url(), "--allow-test-receipt-key", "on"};
    arguments.insert(arguments.end(), serverArguments.begin(), serverArguments.end());
    if (!server().start(scratch() / "server", {}, arguments))
        FAIL() << server().error();
}

// The server goes before the sandbox it was pointed at. The scratch folder is removed last, when
// the children that keep their data and logs in it have ended.
void ScreenTest::TearDownTestSuite() {
    server().stop();
    sandbox().stop();
    msocket::SocketController::shared()->closeSync();
    fs::remove_all(scratch());
}

void ScreenTest::setRealTimeFrames(bool on) {
    realTimeFrames = on;
}

// Advances the game by FRAME, however long the work took. With real-time frames, last is a
// schedule that moves on by FRAME, so small sleep errors do not add up. If FRAME were 20 ms, a
// frame that took 5 ms would sleep the other 15; one that took 30 ms would not sleep, and the
// schedule would restart from now instead of rushing the next frames.
float ScreenTest::step() {
    static auto last = std::chrono::steady_clock::now();
    engine::Director::shared().mainLoop(FRAME);
    if (realTimeFrames) {
        last += std::chrono::microseconds(static_cast<int>(FRAME * 1e6f));
        const auto now = std::chrono::steady_clock::now();
        if (last > now)
            std::this_thread::sleep_until(last);
        else
            last = now;
    } else {
        // A short real pause on each fast frame, so that the server and the worker threads get
        // time to run.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        last = std::chrono::steady_clock::now();
    }
    return FRAME;
}

// ---- each test --------------------------------------------------------------------------------

void ScreenTest::SetUp() {
    // The hand clock runs many times faster than real time, while the server, the downloads and
    // the workers run in real time: a wait gives them a share of its time-out in real time too.
    driver.setRealTimeShare(0.25f);
    // QV_TEST_LOG=1 shows the game's log lines while a test runs.
    engine::setLogToStderr(std::getenv("QV_TEST_LOG") != nullptr);
    // The sink captures this and can be called from other threads, hence the lock. TearDown has to
    // replace it before the fixture is destroyed.
    engine::setLogSink([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex_);
        logLines_.push_back(line);
    });
    const int number = ++testCounter;
    writable = scratch() / ("client-" + std::to_string(number));
    fs::create_directories(writable);

    engine::Director& director = engine::Director::shared();
    director.reset();
    engine::InputDispatcher::shared().reset();
    // A narrow phone screen. With the design height fixed at 800 the scale is 600 / 800 = 0.75, so
    // 338 pixels show about 451 units of width instead of 480.
    director.setFrameSize(engine::Size(338, 600));
    director.setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);

    engine::FileUtils& files = engine::FileUtils::shared();
    // Set before the preferences are reloaded below, so that the reload works on this test's empty
    // folder and not on the last one's.
    files.setWritablePath(writable.string() + "/");
    const fs::path client = fs::path(QV_SOURCE_DIR) / "content/client";
    std::vector<std::string> paths;
    for (const char* folder : {"res", "view", "sound", "language"})
        paths.push_back((client / folder).string() + "/");
    files.setSearchPaths(paths);
    engine::UserDefault::shared().reload();
    disableGuides();
    // Texts cached by an earlier test may be in another language.
    PurgeLocalizedStringCache();

    // The port belongs to the server of the running suite, so the address is built anew for each
    // test before the links are updated.
    ContentConfig::shared().setBaseUrl("http://127.0.0.1:" + std::to_string(server().httpPort()));
    LanguagePack::updateLinks();
    LanguagePack::shared()->unload();

    qozuser::UserData* user = qozuser::UserData::shared();
    // Again each test: the director's reset above dropped the player data's listener.
    user->initialize();
    // The player data lives as long as the process, so a login, a language or an unfinished game
    // left by the last test is put back field by field.
    user->langId = -1;
    user->loggedIn = false;
    user->gameId = -1;
    user->reconnectGameId = 0;
    // The guide dialog's replays last for the process; each test starts without them.
    user->forceFindingTutorial = false;
    user->forceOfflineTutorial = false;
    *user->me = qozuser::PlayerData();
    *user->mission = MissionInfo();

    msocket::SocketController* socket = msocket::SocketController::shared();
    static bool socketReady = false;
    // The settings are given to the shared socket once per process. The small values keep the wait
    // short when a connection cannot be opened.
    if (!socketReady) {
        msocket::SocketController::Settings settings;
        settings.openWaitStepMillis = 50;
        settings.maxOpenAttempts = 3;
        socket->setSettings(settings);
        socketReady = true;
    }
    socket->initialize();
    // Closed before the new address is set, so that no connection of an earlier test is carried
    // over.
    socket->closeSync();
    socket->setServerConfig(msocket::ServerConfig{"127.0.0.1", static_cast<unsigned short>(server().gamePort())});

    screenhooks::reset();
    qozuser::FacebookHelper::shared()->reset();
    AvatarFBLoader::getInstance()->initialize();
    // Process id and test number together give each test its own device. The server keeps its data
    // for the whole suite and would otherwise meet a known device again.
    deviceId_ = "screen-test-" + std::to_string(::getpid()) + "-" + std::to_string(number);
    // Has to follow the reset of the hooks, which would drop it. The id is copied into the lambda,
    // so the hook does not depend on the fixture's member.
    screenhooks::current().uniqueId = [id = deviceId_] { return id; };
    SplashScene::setPresetLanguage(-1);
    AssetHelper::shared()->initialize();
    // The coin shop's store is the suite's sandbox; the waiting receipts are this test's folder's.
    plugin::PurchasePlugin::shared()->configure(sandbox().url());
    plugin::PurchasePlugin::shared()->initialize();
    GameScreens::install();
}

// Optional: a test calls it when it needs a social login, which then goes through a form against
// the sandbox. TearDown shuts the plugin down whether or not it was used.
void ScreenTest::useSocialNetwork(const std::string& email) {
    plugin::SocialPluginSettings settings;
    settings.graphUrl = sandbox().url();
    settings.mode = plugin::SocialPluginSettings::LoginMode::FORM;
    settings.formEmail = email;
    settings.formPassword = "quorvanta";
    plugin::SocialPlugin::shared()->configure(settings);
    qozuser::installSocialHooks();
}

void ScreenTest::TearDown() {
    // Closed first, so that no further replies come in while the rest is taken down.
    msocket::SocketController::shared()->closeSync();
    plugin::SocialPlugin::shared()->shutdown();
    qozuser::FacebookHelper::shared()->reset();
    // Downloads a screen left queued (a list's pictures) must not hold up the next test's.
    engine::HttpClient::destroyInstance();
    BusyDialog::hide();
    NoWifiSignalDialog::shared()->hide();
    // Let the last posted work and downloads finish on this test's director.
    for (int i = 0; i < 5; ++i)
        step();
    // A screen left half-way (a start screen still loading its questions) may go on by itself:
    // its question load ends here and what it hands over lands on this director, and a
    // connection its last work opened is closed before the reset, so no reply arrives after it
    // to be read by the next test's listeners.
    db::DataBaseHelper::shared()->shutdown();
    // The frames run above may have opened a connection again, so the close at the top of this
    // method is not enough.
    msocket::SocketController::shared()->closeSync();
    engine::InputDispatcher::shared().reset();
    engine::Director::shared().reset();
    // Comes after the director's reset, so that objects waiting in the pool are released within
    // this test.
    engine::AutoreleasePool::current().drain();
    // From here on no log line can reach the fixture's list; lines written between tests go to
    // stderr.
    engine::setLogSink({});
    engine::setLogToStderr(true);
    fs::remove_all(writable);
}

void ScreenTest::startSplash(int mode) {
    // The screens were installed by SetUp; a test's own stand-ins registered since then stay.
    engine::Director::shared().runWithScene(SplashScene::createScene(mode));
}

// The old screen's pointer is only compared and not followed, because the screen may be gone by
// then. If no home screen was running, the first one to appear counts as new.
void ScreenTest::reopenHome() {
    HomeScene* old = runningScreen<HomeScene>();
    ASSERT_TRUE(ScreenRouter::shared().go(screens::HOME, ScreenTransition::NONE, 0));
    ASSERT_TRUE(driver.waitUntil("a new home screen", [old] {
        HomeScene* home = runningScreen<HomeScene>();
        return home != nullptr && home != old;
    })) << driver.failure();
}

// The name comes without folder or extension: "home" is saved as home.png.
void ScreenTest::screenshot(const std::string& name) {
    fs::create_directories(QV_SCREENSHOT_DIR);
    engine::Image image;
    engine::utils::renderFrame(image);
    image.saveToFile((fs::path(QV_SCREENSHOT_DIR) / (name + ".png")).string());
}

bool ScreenTest::logged(const std::string& part) {
    return countLogged(part) > 0;
}

// An empty second part is found at position 0 of any line, so the second condition is then met by
// itself.
int ScreenTest::countLogged(const std::string& part) {
    return countLogged(part, "");
}

// Counts lines, not occurrences: a line holding the part twice adds one. The two parts may stand
// in either order, but must be on the same line.
int ScreenTest::countLogged(const std::string& part, const std::string& alsoPart) {
    std::lock_guard<std::mutex> lock(logMutex_);
    int count = 0;
    for (const std::string& line : logLines_)
        if (line.find(part) != std::string::npos && line.find(alsoPart) != std::string::npos)
            ++count;
    return count;
}

// Measures the texture drawn for the text, not the size set on the widget. It gives an empty size
// when there is no renderer or texture yet; the text itself must not be null.
engine::Size renderedSize(engine::ui::Text* text) {
    engine::Texture2D* texture = text->getVirtualRenderer() ? text->getVirtualRenderer()->getTexture() : nullptr;
    return texture ? texture->getContentSize() : engine::Size();
}

// Gives a marked string instead of failing, so that a comparison in the test prints the path. A
// node that is not a text reads the same as a missing one.
std::string textOf(const std::string& path) {
    auto* text = dynamic_cast<engine::ui::Text*>(engine::automation::screen::find(path));
    return text != nullptr ? text->getString() : "<no text " + path + ">";
}

// Deletes the stored values instead of setting them to true, so the game's own default decides, as
// on a first start. An empty list takes the keys in GUIDE_KEYS. SetUp turns them off again for the
// next test.
void ScreenTest::enableGuides(std::initializer_list<const char*> keys) {
    engine::UserDefault& store = engine::UserDefault::shared();
    if (keys.size() == 0) {
        for (const char* key : GUIDE_KEYS)
            store.deleteValueForKey(key);
    } else {
        for (const char* key : keys)
            store.deleteValueForKey(key);
    }
    store.flush();
}

// Leaves the preferences as if an earlier run had chosen a language and logged in. The live player
// data gets the language too, since it is not read back from the store here.
void ScreenTest::storeAccount(int languageId, int loginType) {
    engine::UserDefault& store = engine::UserDefault::shared();
    store.setIntegerForKey("lang_id", languageId);
    store.setIntegerForKey("last_login", loginType);
    store.flush();
    qozuser::UserData::shared()->langId = languageId;
}

// The files go in first and the text cache is purged last, so the next lookup cannot be answered
// with texts of the former language.
void ScreenTest::switchLanguage(int languageId) {
    installLanguage(languageId);
    qozuser::UserData::shared()->langId = languageId;
    PurgeLocalizedStringCache();
}

// Puts the language's files where a download would have left them: for language 2 these are
// 2.localized, 2.plist and 2.db beside lang.pack. Installing twice overwrites; a missing source
// file makes copy_file throw, which fails the test.
void ScreenTest::installLanguage(int languageId) {
    const fs::path www = QV_BUILT_CONTENT_DIR;
    const std::string id = std::to_string(languageId);
    fs::copy_file(www / "lang.pack", writable / "lang.pack", fs::copy_options::overwrite_existing);
    fs::copy_file(www / "localized" / (id + ".localized"), writable / (id + ".localized"),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(www / "message" / (id + ".plist"), writable / (id + ".plist"), fs::copy_options::overwrite_existing);
    fs::copy_file(www / "question" / (id + ".db"), writable / (id + ".db"), fs::copy_options::overwrite_existing);
    // Both pictures are copied whichever language is installed.
    for (const char* flag : {"1", "2"})
        fs::copy_file(www / "image" / (std::string(flag) + ".png"), writable / (std::string(flag) + ".png"),
                      fs::copy_options::overwrite_existing);
}

}  // namespace screentest
