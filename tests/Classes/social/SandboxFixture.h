// The real quorvanta-sandbox for the client's social pieces: started once per suite on a free
// port (token lifetime of the suite's choice), a fresh writable folder per test, the plug-in
// pointed at the sandbox signing in with the form, and a main loop the test runs by hand.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "integration/ChildProcess.h"
#include "plugins/AvatarFBLoader.h"
#include "plugins/FacebookHelper.h"
#include "plugins/SocialPlugin.h"

namespace socialtest {

// One sandbox process serves the whole suite, while each test gets its own client folder and a
// reset engine. SetUpTestSuite starts the process and records its port, SetUp points files,
// preferences and the plug-in at the test's folder, and TearDown undoes that. Nothing runs the
// main loop in the background, so a test that waits for a callback has to call pumpUntil or
// pumpFor. A suite that needs other sandbox options can declare its own SetUpTestSuite and pass
// them to startSandbox.
class SandboxFixture : public ::testing::Test {
protected:
    static void startSandbox(const std::vector<std::string>& extra = {}) {
        // The process id keeps test programs that run at the same time out of each other's
        // folders. An id can come round again, so leftovers under the same name are deleted first.
        scratch() = std::filesystem::temp_directory_path() / ("qv-social-" + std::to_string(getpid()));
        std::filesystem::remove_all(scratch());
        std::vector<std::string> args = {QV_SANDBOX_BINARY, "--port", "0", "--data-dir",
                                         (scratch() / "sandbox").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::filesystem::create_directories(scratch());
        process() = std::make_unique<integration::ChildProcess>(args, std::map<std::string, std::string>{},
                                                                (scratch() / "sandbox.log").string());
        // Port 0 lets the system pick a free port, so the real number is read from the sandbox's
        // output: "listening http=41873" gives 41873. A match holds two entries, the whole line
        // and the digits. Anything else leaves 0, which SetUp reports as a failed start.
        std::smatch port = process()->waitForLine(std::regex("listening http=(\\d+)\n"), std::chrono::seconds(20));
        sandboxPort() = port.size() == 2 ? std::stoi(port[1]) : 0;
    }
    static void SetUpTestSuite() { startSandbox(); }
    static void TearDownTestSuite() {
        // The pointer is empty if the start failed before the process was created. The folder is
        // removed only after the wait, because the sandbox's data and log live in it.
        if (process()) {
            process()->terminate();
            process()->wait(std::chrono::seconds(10));
            process().reset();
        }
        std::filesystem::remove_all(scratch());
    }

    void SetUp() override {
        // A failed assertion leaves SetUp here and the test body is skipped, but TearDown still
        // runs.
        ASSERT_GT(sandboxPort(), 0) << "the sandbox did not start";
        engine::setLogToStderr(false);
        // The sink holds a pointer to this fixture object, so TearDown has to replace it before
        // the object is destroyed.
        engine::setLogSink([this](const std::string& line) { log.push_back(line); });
        // The counter outlives the fixture objects, so successive tests get client-1, client-2 and
        // so on, and none finds another's session or pictures.
        static int counter = 0;
        writable = scratch() / ("client-" + std::to_string(++counter));
        std::filesystem::create_directories(writable);
        engine::Director::shared().reset();
        engine::FileUtils& files = engine::FileUtils::shared();
        // The folder is set before the preferences are reloaded and the plug-in is configured, so
        // neither starts from the previous test's files.
        files.setWritablePath(writable.string() + "/");
        files.setSearchPaths({std::string(QV_SOURCE_DIR) + "/content/client/res/"});
        engine::UserDefault::shared().reload();
        // This only configures the default account. The sign-in itself starts when a test asks for
        // it, so a test can call signInAs again to choose another player.
        signInAs("linh@sandbox.test");
        qozuser::FacebookHelper::shared()->reset();
        AvatarFBLoader::getInstance()->initialize();
    }
    void TearDown() override {
        // The plug-in and the HTTP client stop while the log sink and the folder still exist, so
        // anything they log or write on the way out has somewhere to go.
        plugin::SocialPlugin::shared()->shutdown();
        engine::HttpClient::destroyInstance();
        qozuser::FacebookHelper::shared()->reset();
        engine::Director::shared().reset();
        engine::setLogSink({});
        engine::setLogToStderr(true);
        std::filesystem::remove_all(writable);
    }

    void signInAs(const std::string& email, const std::string& password = "quorvanta") {
        // The settings are built from scratch, so a browser mode or a short time limit left by an
        // earlier test does not carry over.
        plugin::SocialPluginSettings settings;
        settings.graphUrl = url();
        settings.mode = plugin::SocialPluginSettings::LoginMode::FORM;
        settings.formEmail = email;
        settings.formPassword = password;
        plugin::SocialPlugin::shared()->configure(settings);
    }
    // Runs frames (with real time for the HTTP workers) until `done` or 20 s.
    bool pumpUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // A frame advances the game by 1/30 s but sleeps only 2 ms, so game timers can run
            // much faster than the clock, while the 20 s limit is real time.
            engine::Director::shared().mainLoop(1.f / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Used to give something unwanted, such as a second callback, the time to show up.
    void pumpFor(std::chrono::milliseconds span) {
        auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            engine::Director::shared().mainLoop(1.f / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    int logged(const std::string& part) const {
        int n = 0;
        // Counts lines, not occurrences: a line that holds the text twice adds one.
        for (const std::string& line : log)
            n += line.find(part) != std::string::npos;
        return n;
    }
    // A fresh token from the login form, as the test's own player.
    static std::string tokenFor(const std::string& email) {
        // The form is posted directly, past the plug-in, so the client's own session stays as it
        // is. The HTTP client does not follow redirects by default, which leaves the Location
        // header readable here.
        httplib::Client http("127.0.0.1", sandboxPort());
        auto reply = http.Post("/dialog/oauth",
                               "email=" + email + "&password=quorvanta&redirect_uri=http://127.0.0.1:9/cb&state=t",
                               "application/x-www-form-urlencoded");
        if (!reply)
            return {};
        std::string location = reply->get_header_value("Location");
        size_t at = location.find("access_token=");
        // 13 is the length of "access_token=". In "access_token=abc&state=t" the "&" is 16
        // characters after the match, so 16 - 13 = 3 characters are taken. Without an "&" the
        // count becomes huge and substr stops at the end of the text.
        return at == std::string::npos ? "" : location.substr(at + 13, location.find('&', at) - at - 13);
    }
    static std::string url() { return "http://127.0.0.1:" + std::to_string(sandboxPort()); }
    // The static members are functions with a local static, so the header needs no separate
    // definition and the value is created on first use.
    static int& sandboxPort() {
        static int port = 0;
        return port;
    }
    static std::filesystem::path& scratch() {
        static std::filesystem::path path;
        return path;
    }
    static std::unique_ptr<integration::ChildProcess>& process() {
        static std::unique_ptr<integration::ChildProcess> child;
        return child;
    }

    std::filesystem::path writable;
    std::vector<std::string> log;
};

}  // namespace socialtest
