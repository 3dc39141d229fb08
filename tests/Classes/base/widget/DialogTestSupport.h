// A running scene on the hand-advanced clock, the content's layouts on the search paths, a
// temporary writable folder and captured log lines, for the dialog and button tests.
#pragma once

#include "engine/base/Log.h"
#include "engine/input/InputDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// Holds a reference for the rest of a scope, so that a dialog that removed itself can still be
// looked at.
class Keep {
public:
    explicit Keep(engine::Ref* ref) : ref_(ref) {
        if (ref_ != nullptr) ref_->retain();
    }
    ~Keep() {
        if (ref_ != nullptr) ref_->release();
    }
    Keep(const Keep&) = delete;
    Keep& operator=(const Keep&) = delete;

private:
    engine::Ref* ref_;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        engine::Director::shared().reset();
        engine::InputDispatcher::shared().reset();
        const std::filesystem::path repo = std::filesystem::path(__FILE__).parent_path() / "../../../..";
        writable = std::filesystem::temp_directory_path() / ("qv-dialog-" + std::to_string(::getpid()));
        std::filesystem::create_directories(writable);
        auto& files = engine::FileUtils::shared();
        files.setWritablePath(writable.string() + "/");
        files.setSearchPaths({(repo / "content/client/view").string() + "/", (repo / "content/client/res").string() + "/"});
        scene = engine::Scene::create();
        engine::Director::shared().runWithScene(scene);
    }
    void TearDown() override {
        engine::InputDispatcher::shared().reset();
        engine::Director::shared().reset();
        engine::setLogSink({});
        std::filesystem::remove_all(writable);
    }

    static void frames(int count, float dt = 0.1f) {
        for (int i = 0; i < count; ++i) engine::Director::shared().mainLoop(dt);
    }
    static void tap(float x, float y) {
        engine::InputDispatcher::shared().touchBegan(0, engine::Vec2(x, y));
        engine::InputDispatcher::shared().touchEnded(0, engine::Vec2(x, y));
    }
    // Taps the middle of a node, wherever it sits on screen.
    static void tapNode(engine::Node* node) {
        const engine::Size s = node->getContentSize();
        const engine::Vec2 p = node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
        tap(p.x, p.y);
    }
    bool logged(const std::string& part) const {
        for (const auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    engine::Scene* scene = nullptr;
    std::filesystem::path writable;
    std::vector<std::string> logLines;
};
