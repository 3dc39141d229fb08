// Shared set-up of the content tests: a fresh writable directory and resource directory, the
// chosen language, captured log lines and a pump for the main-thread queue.
#pragma once

#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace content_test {

// The repository root, found from this file's place in tests/Classes/data/content/.
inline std::filesystem::path sourceRoot() {
    // Each parent_path drops one level: the first gives content/, then data/, Classes/, tests/
    // and, with the fifth, the root. Moving this header to another depth means changing the number
    // of calls.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path().parent_path();
}

using testfiles::readFile;
using testfiles::writeFile;

class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter lives as long as the process, so together with the process id it gives each
        // test a directory of its own.
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("qv-content-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root);
        writable = root / "writable";
        resources = root / "res";
        std::filesystem::create_directories(writable);
        std::filesystem::create_directories(resources);
        auto& files = engine::FileUtils::shared();
        files.setWritablePath(writable.string());
        files.setSearchPaths({resources.string() + "/"});
        engine::setLogToStderr(false);
        // Lines may come from a loading thread as well as from the test, hence the mutex around
        // the list. The sink refers to this fixture, so TearDown removes it before the list and
        // the mutex are destroyed.
        engine::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logLines.push_back(line);
        });
        engine::Director::shared().reset();
        // The language number also names the question file: with 1, the database tests read "1.db"
        // from the writable directory.
        qozuser::UserData::shared()->langId = 1;
    }

    void TearDown() override {
        engine::setLogSink({});
        engine::Director::shared().reset();
        std::filesystem::remove_all(root);
    }

    // Matches any part of a line, so tests can leave out varying text such as measured times.
    bool logged(const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const auto& l : logLines)
            if (l.find(line) != std::string::npos)
                return true;
        return false;
    }

    void clearLog() {
        std::lock_guard<std::mutex> lock(logMutex);
        logLines.clear();
    }

    // Runs the main-thread queue, as the frame loop does, until `finished` or a generous limit.
    static bool pumpUntil(const std::function<bool()>& finished) {
        // The condition is checked before the deadline, so one that already holds returns true
        // without running the queue. Past 20 seconds the result is false rather than a hang; the
        // short sleep leaves time to the threads that fill the queue.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!finished()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            engine::Director::shared().getScheduler()->runFunctionsInMainThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::filesystem::path root, writable, resources;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

}  // namespace content_test
