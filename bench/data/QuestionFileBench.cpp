// Loading a question file of 100,000 questions made by the questionpack codec, beside the lower
// bound of reading the same file and Base64-decoding its records alone, and beside reading and
// parsing its XML alone. Time per load and the peak of heap bytes in use during it (counted by
// the allocator hooks in HeapCounter.cpp) are reported; the load's own figures also as ratios:
// its time to that of reading and decoding (best of alternating runs, so both see the same
// machine) and its peak heap to the file's size.

#include "HeapCounter.h"
#include "QuestionPack.h"
#include "engine/base/Base64.h"
#include "data/DataBaseHelper.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <rapidxml/rapidxml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr int kQuestions = 100000;

// The file, written once per run into a temporary writable directory as language 9.
const std::string& questionFilePath()
{
    static std::string path = [] {
        static const auto dir = std::filesystem::temp_directory_path() / ("qv-bench-" + std::to_string(::getpid()));
        // The scratch folder goes away with the process.
        static const struct RemoveAtExit {
            ~RemoveAtExit()
            {
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            }
        } removeAtExit;
        std::filesystem::create_directories(dir);
        std::vector<questionpack::Question> questions;
        questions.reserve(kQuestions);
        for (int i = 0; i < kQuestions; ++i) {
            questionpack::Question q;
            q.id = std::to_string(900000 + i);
            q.grade = 1 + i % 15;
            q.content = std::string("Mã quốc gia ISO 3166-1 gồm ba chữ cái của quốc gia số ").append(std::to_string(i)).append(" là gì?");
            const char* prefixes[] = {"A", "Bx", "Cyy", "Dzzz"};
            for (int k = 0; k < 4; ++k)
                q.answers[k] = std::string(prefixes[k]).append(std::to_string(i));
            questions.push_back(std::move(q));
        }
        std::ofstream(dir / "9.db", std::ios::binary) << questionpack::writeQuestionFile(questions);
        engine::FileUtils::shared().setWritablePath(dir.string());
        return (dir / "9.db").string();
    }();
    return path;
}

void reportFile(benchmark::State& state)
{
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(questionFilePath())) / (1024.0 * 1024.0);
}

// The read and decode alone: the file read whole in one read, each record found and
// Base64-decoded into one reused buffer, nothing kept. Returns the decoded bytes.
size_t readAndDecode(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string file(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    std::string record;
    size_t bytes = 0;
    for (size_t at = file.find("<q>"); at != std::string::npos; at = file.find("<q>", at)) {
        at += 3;
        size_t end = file.find('<', at);
        engine::Base64::decode(std::string_view(file).substr(at, end - at), record);
        bytes += record.size();
        at = end;
    }
    return bytes;
}

// The part of a load that the XML format fixes: the same read, then RapidXML's in-place parse
// with default flags, which the loader must do before it can reach a record.
size_t readAndParseXml(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string file(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    rapidxml::xml_document<> doc;
    doc.parse<0>(file.data());
    size_t items = 0;
    for (auto* item = doc.first_node()->first_node(); item; item = item->next_sibling())
        ++items;
    return items;
}

void BM_LoadQuestionFile(benchmark::State& state)
{
    questionFilePath();
    engine::setLogToStderr(false);
    qozuser::UserData::shared()->langId = 9;
    db::DataBaseHelper database;
    for (auto _ : state) {
        state.PauseTiming();
        database.unloadSync();
        state.ResumeTiming();
        database.loadSync();
    }
    size_t loaded = 0;
    for (auto& entry : database.questionsByLevel)
        loaded += entry.second.size();
    if (loaded != kQuestions)
        state.SkipWithError("not every question was loaded");
    database.unloadSync();
    // One more load with the heap counted: the peak, and what the loaded lists keep.
    heap_counter::startCounting();
    database.loadSync();
    size_t peak = heap_counter::stopCounting();
    size_t kept = heap_counter::keptAfterCounting();
    database.unloadSync();
    // The load beside reading and decoding, run in turns: the best time of each.
    using Clock = std::chrono::steady_clock;
    double bestLoad = 1e30;
    double bestDecode = 1e30;
    for (int turn = 0; turn < 15; ++turn) {
        auto start = Clock::now();
        database.loadSync();
        bestLoad = std::min(bestLoad, std::chrono::duration<double>(Clock::now() - start).count());
        database.unloadSync();
        start = Clock::now();
        benchmark::DoNotOptimize(readAndDecode(questionFilePath()));
        bestDecode = std::min(bestDecode, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["load_vs_read_decode"] = bestLoad / bestDecode;
    state.counters["peak_vs_file"] =
        static_cast<double>(peak) / static_cast<double>(std::filesystem::file_size(questionFilePath()));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    // What the loaded questions themselves hold: the floor of any peak.
    state.counters["kept_heap_MB"] = static_cast<double>(kept) / (1024.0 * 1024.0);
    state.counters["questions"] = static_cast<double>(loaded);
    reportFile(state);
}

void BM_ReadAndDecodeOnly(benchmark::State& state)
{
    const std::string& path = questionFilePath();
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndDecode(path));
    heap_counter::startCounting();
    benchmark::DoNotOptimize(readAndDecode(path));
    state.counters["peak_heap_MB"] = static_cast<double>(heap_counter::stopCounting()) / (1024.0 * 1024.0);
    reportFile(state);
}

void BM_ReadAndParseXmlOnly(benchmark::State& state)
{
    const std::string& path = questionFilePath();
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndParseXml(path));
    heap_counter::startCounting();
    benchmark::DoNotOptimize(readAndParseXml(path));
    state.counters["peak_heap_MB"] = static_cast<double>(heap_counter::stopCounting()) / (1024.0 * 1024.0);
    reportFile(state);
}

BENCHMARK(BM_LoadQuestionFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadAndDecodeOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadAndParseXmlOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
