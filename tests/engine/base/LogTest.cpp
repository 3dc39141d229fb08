#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "engine/support/EngineTestSupport.h"

TEST(LogTest, ManyThreadsWriteWholeLinesInTheirOwnOrder) {
    enginetest::LogCapture capture;
    constexpr int threads = 8;
    constexpr int lines = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            const std::string padding(100 + t, 'x');  // long enough to tear if lines were not whole
            for (int i = 0; i < lines; ++i) {
                engine::log("##T%d line %d %s\n", t, i, padding.c_str());
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    const std::vector<std::string> seen = capture.lines();
    ASSERT_EQ(seen.size(), static_cast<size_t>(threads * lines));
    std::map<int, int> next;
    for (const std::string& line : seen) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "##T%d line %d", &t, &i), 2) << line;
        EXPECT_EQ(line, "##T" + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(100 + t, 'x'))
            << "the trailing newline is dropped and nothing else is lost";
        EXPECT_EQ(i, next[t]++);
    }
}
