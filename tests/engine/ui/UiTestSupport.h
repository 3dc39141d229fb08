// A running scene, captured log lines and tap helpers for widget tests.
#pragma once

#include "engine/base/Log.h"
#include "engine/input/InputDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

// Fixture shared by the widget tests. The static helpers send touches straight to the shared
// dispatcher, so the touch calls themselves run no frame; a test that needs time to pass calls
// frames().
class UiTest : public ::testing::Test {
protected:
    // Tests also call this inside loops to get a fresh scene per case. It does not empty logLines,
    // so logged() still finds lines from earlier rounds.
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logLines.push_back(line);
        });
        engine::Director::shared().reset();
        engine::InputDispatcher::shared().reset();
        scene = engine::Scene::create();
        engine::Director::shared().runWithScene(scene);
    }
    void TearDown() override {
        engine::InputDispatcher::shared().reset();
        engine::Director::shared().reset();
        // The sink captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        engine::setLogSink({});
    }

    // Matches a part within one line; text spread over two log lines is not found.
    bool logged(const std::string& part) {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const auto& line : logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

public:
    // Finger helpers, in design points; public so that test helpers outside the fixture can use them.
    static void press(float x, float y, int id = 0) { engine::InputDispatcher::shared().touchBegan(id, engine::Vec2(x, y)); }
    static void move(float x, float y, int id = 0) { engine::InputDispatcher::shared().touchMoved(id, engine::Vec2(x, y)); }
    static void release(float x, float y, int id = 0) { engine::InputDispatcher::shared().touchEnded(id, engine::Vec2(x, y)); }
    static void tap(float x, float y) {
        press(x, y);
        release(x, y);
    }
    // Each frame gets the full dt, so frames(2, 0.016f) passes 0.032 seconds in all.
    static void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) engine::Director::shared().mainLoop(dt);
    }

protected:

    engine::Scene* scene = nullptr;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};
