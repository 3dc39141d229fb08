// Costs of a log line and of reading a whole file, the two things every screen does many
// times while it loads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {

// A typical line (a request going out): muted (no standard error, no sink), which must cost
// nothing, and live through a sink that keeps only the length. BM_WriteLineFloor is what a live
// line cannot avoid: formatting it once and handing it to the same sink.
void BM_LogLine(benchmark::State& state) {
    size_t total = 0;
    engine::setLogToStderr(false);
    if (state.range(0) != 0) {
        engine::setLogSink([&total](const std::string& line) { total += line.size(); });
    }
    for (auto _ : state) {
        engine::log("SocketController: sending %s (%d bytes) to %s:%d", "ANSWER_QUESTION", 42, "127.0.0.1", 9090);
    }
    engine::setLogSink({});
    engine::setLogToStderr(true);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_LogLine)->ArgName("live")->Arg(0)->Arg(1);

void BM_WriteLineFloor(benchmark::State& state) {
    size_t total = 0;
    const std::function<void(const std::string&)> sink = [&total](const std::string& line) { total += line.size(); };
    for (auto _ : state) {
        char buffer[512];
        const int length = std::snprintf(buffer, sizeof buffer, "SocketController: sending %s (%d bytes) to %s:%d",
                                         "ANSWER_QUESTION", 42, "127.0.0.1", 9090);
        sink(std::string(buffer, static_cast<size_t>(length)));
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_WriteLineFloor);

// A line longer than any stack buffer (a response body dumped for debugging).
void BM_LogLongLine(benchmark::State& state) {
    const std::string body(2000, 'x');
    size_t total = 0;
    engine::setLogToStderr(false);
    engine::setLogSink([&total](const std::string& line) { total += line.size(); });
    for (auto _ : state) {
        engine::log("HttpClient: response %s", body.c_str());
    }
    engine::setLogSink({});
    engine::setLogToStderr(true);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_LogLongLine);

class FileFixture {
public:
    explicit FileFixture(size_t size) {
        path_ = (std::filesystem::temp_directory_path() /
                 ("qv-bench-file-" + std::to_string(::getpid()) + "-" + std::to_string(size)))
                    .string();
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        const std::string content(size, 'q');
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    ~FileFixture() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A small layout file and a large picture or question pack.
void BM_GetDataFromFile(benchmark::State& state) {
    FileFixture file(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::FileUtils::shared().getDataFromFile(file.path()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetDataFromFile)->Arg(4 << 10)->Arg(1 << 20);

void BM_GetStringFromFile(benchmark::State& state) {
    FileFixture file(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::FileUtils::shared().getStringFromFile(file.path()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetStringFromFile)->Arg(4 << 10)->Arg(1 << 20);

}  // namespace
