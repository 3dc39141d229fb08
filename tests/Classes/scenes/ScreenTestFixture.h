// The screen tests' ground: a real quorvanta-server started once per test suite on free ports
// with the built content tree and a scratch data folder; per test a fresh writable folder, the
// client's resources on the search paths, the 338 x 600 window's geometry, the screens installed,
// the socket controller and the content service pointed at the server, and a screen driver whose
// clock is the hand-advanced frame loop.
//
// A frame is 1/30 s of game time; between frames the test yields a millisecond so the socket's
// and the downloads' real threads make progress.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "engine/automation/ScreenDriver.h"
#include "engine/base/Types.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine::ui {
class Text;
}

#include "server/ServerProcess.h"

namespace screentest {

// The running scene's screen layer of kind T (HomeScene, BaseScene, ...), or null.
template <class T>
T* runningScreen() {
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    if (scene == nullptr)
        return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* screen = dynamic_cast<T*>(child))
            return screen;
    return nullptr;
}

// The size of a text as drawn (its texture), or zero when it draws nothing.
engine::Size renderedSize(engine::ui::Text* text);
// The string of the text node at `path` on the running screen, or a "<no text PATH>" marker.
std::string textOf(const std::string& path);

// The server binary, started and stopped by the suite (its log in its data folder).
class LiveServer {
public:
    // Starts the binary serving `contentDir` (the built content tree unless given), with
    // `extraArguments` after the usual ones; false (with the reason in error()) when it did not
    // report its ports.
    bool start(const std::filesystem::path& dataDir, const std::filesystem::path& contentDir = {},
               const std::vector<std::string>& extraArguments = {});
    void stop();
    // Stops the server at once (SIGKILL), as if it vanished.
    void kill();
    bool running() const { return process_ != nullptr && process_->pid() > 0; }
    int gamePort() const { return process_ ? process_->gamePort() : 0; }
    int httpPort() const { return process_ ? process_->httpPort() : 0; }
    // The process id, for a test that stops it for a while (SIGSTOP, SIGCONT); 0 without one.
    int pid() const { return process_ ? process_->pid() : 0; }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<servertest::ServerProcess> process_;
    std::string error_;
};

// The quorvanta-sandbox binary (the social network), started and stopped by the suite.
class LiveSandbox {
public:
    bool start(const std::filesystem::path& dataDir);
    void stop();
    int port() const { return process_ ? process_->httpPort() : 0; }
    int pid() const { return process_ ? process_->pid() : 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port()); }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<servertest::ServerProcess> process_;
    std::string error_;
};

class ScreenTest : public ::testing::Test {
public:
    static constexpr float FRAME = 1.f / 30;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // A suite that needs other server settings calls this from its own SetUpTestSuite.
    static void startSuite(const std::vector<std::string>& serverArguments);

protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the start screen in the given mode (SplashScene's constants).
    void startSplash(int mode);
    // Lets `seconds` of game time pass.
    void advance(float seconds) { driver.advance(seconds); }
    // A new home screen, as when the player comes back to it from another screen.
    void reopenHome();
    // Writes the window as it shows now to QV_SCREENSHOT_DIR/NAME.png.
    void screenshot(const std::string& name);
    bool logged(const std::string& part);
    int countLogged(const std::string& part);
    // Log lines holding both parts.
    int countLogged(const std::string& part, const std::string& alsoPart);
    // Puts a player on the device as a previous run would have left it.
    void storeAccount(int languageId, int loginType);
    // Installs the content of a language into the writable folder, as a previous run would have.
    void installLanguage(int languageId);
    // The player switches to an installed language: it is the chosen one and texts are read anew.
    void switchLanguage(int languageId);
    std::string deviceId() const { return deviceId_; }
    // Turns first-run guides back on, as on a fresh device: the preferences are removed from the
    // store (absent means on) and the store is flushed. No keys: all three guides.
    static void enableGuides(std::initializer_list<const char*> keys = {});

    // Puts the real social network behind the screens: the plug-in at the suite's sandbox,
    // signing in headless with `email` (password "quorvanta"), and the social hooks installed.
    void useSocialNetwork(const std::string& email);

    static LiveServer& server();
    static LiveSandbox& sandbox();
    static std::filesystem::path scratch();
    // On: each frame also lasts 1/30 s of real time, for tests that run with the server's own
    // clock (a duel's questions); off (the default): frames run as fast as they can.
    static void setRealTimeFrames(bool on);

    std::filesystem::path writable;
    engine::automation::ScreenDriver driver{[] { return step(); }};

private:
    static float step();

    std::string deviceId_;
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
};

}  // namespace screentest
