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

// Short lines are formatted on the stack and long ones on the heap; on either side of that
// boundary a line arrives whole, without its trailing newlines.
TEST(LogTest, LinesOfEveryLengthArriveWholeWithoutTrailingNewlines) {
    std::vector<std::string> lines;
    engine::setLogToStderr(false);
    engine::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    struct Case {
        size_t length;
        const char* ending;
    };
    const Case cases[] = {{0, ""}, {10, "\n"}, {510, "\n"}, {511, ""}, {511, "\n"}, {512, ""}, {513, "\n\n"}, {5000, "\n"}};
    for (const Case& c : cases) {
        const std::string body(c.length, 'q');
        engine::log("%s%d%s", body.c_str(), 7, c.ending);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), body + "7") << "length " << c.length;
    }
    EXPECT_EQ(lines.size(), std::size(cases));
    engine::setLogSink({});
    engine::setLogToStderr(true);
}

// The log is muted only while it has neither output; a line written while muted reaches nothing,
// and the next live line arrives as usual.
TEST(LogTest, MutedOnlyWithoutStderrAndWithoutSink) {
    std::vector<std::string> lines;
    const engine::LogSink keep = [&lines](const std::string& line) { lines.push_back(line); };
    struct Case {
        bool toStderr;
        bool withSink;
        bool muted;
    } cases[] = {{true, false, false}, {true, true, false}, {false, true, false}, {false, false, true}};
    for (const Case& c : cases) {
        engine::setLogToStderr(c.toStderr);
        engine::setLogSink(c.withSink ? keep : engine::LogSink{});
        EXPECT_EQ(engine::isLogMuted(), c.muted) << c.toStderr << c.withSink;
    }
    engine::log("while muted %d", 1);
    engine::setLogSink(keep);
    engine::log("live again %d", 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"live again 2"}));
    engine::setLogSink({});
    engine::setLogToStderr(true);
    EXPECT_FALSE(engine::isLogMuted());
}
