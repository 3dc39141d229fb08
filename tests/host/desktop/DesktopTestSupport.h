// A fresh director with a running scene, a writable folder of its own, the game's pictures on
// the search paths and captured log lines, for the desktop host's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/input/InputDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace desktoptest {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logLines.push_back(line);
        });
        engine::Director::shared().reset();
        engine::InputDispatcher::shared().reset();
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("qv-desktop-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root);
        writable = root / "writable";
        std::filesystem::create_directories(writable);
        auto& files = engine::FileUtils::shared();
        files.setWritablePath(writable.string() + "/");
        const std::filesystem::path repo = std::filesystem::path(__FILE__).parent_path() / "../../..";
        files.setSearchPaths({(repo / "content/client/res").string() + "/"});
        engine::UserDefault::shared().reload();
        scene = engine::Scene::create();
        engine::Director::shared().runWithScene(scene);
        frames(1);
    }
    void TearDown() override {
        engine::InputDispatcher::shared().reset();
        engine::Director::shared().reset();
        engine::setLogSink({});
        engine::setLogToStderr(true);
        std::filesystem::remove_all(root);
    }

    static void frames(int count, float dt = 0.1f) {
        for (int i = 0; i < count; ++i) engine::Director::shared().mainLoop(dt);
    }
    static void tapNode(engine::Node* node) {
        const engine::Size s = node->getContentSize();
        const engine::Vec2 p = node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
        engine::InputDispatcher::shared().touchBegan(0, p);
        engine::InputDispatcher::shared().touchEnded(0, p);
    }
    // Runs the main-thread queue until `done` (work from other threads), with a generous bound.
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::Director::shared().getScheduler()->runFunctionsInMainThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    int count(const std::string& part) {
        std::lock_guard<std::mutex> lock(logMutex);
        int n = 0;
        for (const auto& line : logLines)
            if (line.find(part) != std::string::npos) ++n;
        return n;
    }
    bool logged(const std::string& part) { return count(part) > 0; }

    engine::Scene* scene = nullptr;
    std::filesystem::path root, writable;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

}  // namespace desktoptest
