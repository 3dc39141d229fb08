// A fresh director with a running scene, a writable folder of its own, the game's pictures on
// the search paths and captured log lines, for the desktop host's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DesktopHost.h"
#include "engine/base/Scheduler.h"
#include "engine/support/EngineTestSupport.h"
#include "engine/input/InputDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/TestFiles.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace desktoptest {

using testfiles::readFile;

// Host settings that leave the machine alone: no connectivity watch, no haptic devices, and no
// push token handed over.
inline desktophost::DesktopHostSettings quietSettings() {
    desktophost::DesktopHostSettings settings;
    settings.watchConnectivity = false;
    settings.useHapticDevices = false;
    settings.deliverPushToken = false;
    return settings;
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::shared().reset();
        engine::InputDispatcher::shared().reset();
        root = folder.path();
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
    }

    static void frames(int count, float dt = 0.1f) {
        for (int i = 0; i < count; ++i)
            engine::Director::shared().mainLoop(dt);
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
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            engine::Director::shared().getScheduler()->runFunctionsInMainThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool logged(const std::string& part) const { return log.contains(part); }

    enginetest::LogCapture log;
    enginetest::TempDir folder;
    engine::Scene* scene = nullptr;
    std::filesystem::path root, writable;
};

}  // namespace desktoptest
