// A cold start of the `quorvanta` process to the home screen: a local game server, the content
// already installed in the data folder and the device account stored by a first run, so the
// start logs in by itself. Goal: under 300 ms.
//
// Two figures: BM_ColdStartToHomeShown runs from exec to the home screen coming on display (its
// first frame, as the 0.3 s slide-in the screen asks for starts); BM_ColdStartToHome is the
// whole process, from exec to the autoplay's "autoplay: done" once that slide-in has ended,
// and the exit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "integration/ChildProcess.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> clientArguments(const integration::ServerProcess& server, const std::string& data) {
    return {QV_CLIENT_BINARY, "--headless",
            "--autoplay",     "login",
            "--language",     "2",
            "--data-dir",     data,
            "--server",       "127.0.0.1:" + std::to_string(server.gamePort()),
            "--content",      "http://127.0.0.1:" + std::to_string(server.httpPort())};
}

void BM_ColdStartToHome(benchmark::State& state) {
    integration::ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW);
    if (!server.running()) {
        state.SkipWithError("the game server did not start");
        return;
    }
    const std::string data = server.dataDir() + "-client";
    std::filesystem::remove_all(data);
    // The first start installs the content and stores the account; it is not measured.
    const integration::ProcessResult first = integration::runProcess(clientArguments(server, data), {}, 120s);
    if (first.status != 0) {
        state.SkipWithError(("the first start did not reach the home screen: " + first.out).c_str());
        std::filesystem::remove_all(data);
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const integration::ProcessResult run = integration::runProcess(clientArguments(server, data), {}, 60s);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (run.status != 0 || run.out.find("screen: Home") == std::string::npos) {
            state.SkipWithError(("a start did not reach the home screen: " + run.out).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    std::filesystem::remove_all(data);
}

void BM_ColdStartToHomeShown(benchmark::State& state) {
    integration::ServerProcess server(QV_SERVER_BINARY, QV_CONTENT_WWW);
    if (!server.running()) {
        state.SkipWithError("the game server did not start");
        return;
    }
    const std::string data = server.dataDir() + "-client-shown";
    std::filesystem::remove_all(data);
    const integration::ProcessResult first = integration::runProcess(clientArguments(server, data), {}, 120s);
    if (first.status != 0) {
        state.SkipWithError(("the first start did not reach the home screen: " + first.out).c_str());
        std::filesystem::remove_all(data);
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        integration::ChildProcess client(clientArguments(server, data));
        // The home screen logs its screen view as it comes on display.
        const auto bound = start + 60s;
        while (client.err().find("Analytics: screen Home") == std::string::npos &&
               std::chrono::steady_clock::now() < bound)
            client.pump(1);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const integration::ProcessResult run = client.wait(60s);
        if (run.status != 0 || run.err.find("Analytics: screen Home") == std::string::npos) {
            state.SkipWithError(("a start did not reach the home screen: " + run.out).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    std::filesystem::remove_all(data);
}

BENCHMARK(BM_ColdStartToHomeShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStartToHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
