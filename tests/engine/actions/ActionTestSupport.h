// A running scene and a hand-advanced clock for action tests.
#pragma once

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

// The director is shared by the whole process, so it is reset both before and after each test.
class ActionTest : public ::testing::Test {
protected:
    // Tests that loop over cases call this again for a fresh scene and node; pointers to the
    // previous ones must not be used afterwards.
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::Director::shared().reset();
        scene = engine::Scene::create();
        engine::Director::shared().runWithScene(scene);
        node = engine::Node::create();
        scene->addChild(node);
    }
    void TearDown() override { engine::Director::shared().reset(); }

    static void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) engine::Director::shared().mainLoop(dt);
    }

    engine::Scene* scene = nullptr;
    engine::Node* node = nullptr;
};
