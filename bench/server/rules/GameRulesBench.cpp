// The game loop's own cost per duel, without sockets: a whole duel through the rules with the
// hand-advanced clock, and the storage transactions a duel round makes, on a file database in
// WAL mode (as the server runs it) and in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "msocket/MessageText.h"
#include "engine/base/Base64.h"
#include "server/content/QuestionBank.h"
#include "server/game/GameService.h"
#include "server/game/ManualTimerService.h"
#include "server/storage/BatchedStorage.h"
#include "server/storage/OpenStorage.h"
#include "server/storage/SqliteStorage.h"

namespace {

class NullSession : public server::Session {
public:
    void send(std::string text) override { last = std::move(text); }
    void close() override {}
    std::string peerAddress() const override { return "127.0.0.1"; }
    std::string last;
};

std::string scratch(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("qv-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "question");
    std::ofstream file(dir / "question" / "2.db");
    file << "<db>";
    for (int k = 1; k <= 500; ++k) {
        std::string number = std::to_string(k);
        std::string record = "q";
        record.append(number).append("|Question ").append(number).append("?|1|Right|A|B|C");
        file << "<q>" << engine::Base64::encode(record) << "</q>";
    }
    file << "</db>";
    return dir.string();
}

std::unique_ptr<server::SqliteStorage> openStorage(bool onDisk, const std::string& dir) {
    return std::make_unique<server::SqliteStorage>(onDisk ? dir + "/bench.sqlite" : ":memory:");
}

// The storage thread's reports, run by the benchmark's thread, which plays the game loop.
class ReportQueue {
public:
    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    void run() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

// One duel round of two players through the rules: start, five questions answered by both, the
// end with its settlement, and the rematch that takes the next stakes. on_disk 2: the file
// database behind the storage thread, as the server runs it; the time is the game loop's.
void BM_DuelRound(benchmark::State& state) {
    engine::setLogToStderr(false);
    std::string dir = scratch("round");
    auto database = openStorage(state.range(0) >= 1, dir);
    ReportQueue reports;
    std::unique_ptr<server::BatchedStorage> batched;
    if (state.range(0) == 2)
        batched = std::make_unique<server::BatchedStorage>(
            *database, [&reports](std::function<void()> task) { reports.post(std::move(task)); });
    server::Storage* storage = batched ? static_cast<server::Storage*>(batched.get()) : database.get();
    server::ServerConfig config;
    config.stake = 1;
    config.questionLeadMs = 0;
    config.resultDisplayMs = 0;
    config.minAnswerMs = 0;
    server::QuestionBank bank(dir);
    server::ManualTimerService clock;
    server::GameService game(config, *storage, bank, clock, 1);
    auto a = std::make_shared<NullSession>(), b = std::make_shared<NullSession>();
    game.onRequest(a, "100001\x04" "1\x01" "bench-a\x01" "96\x01" "8\x01" "x\x01" "1\x01" "2");
    game.onRequest(b, "100001\x04" "1\x01" "bench-b\x01" "96\x01" "8\x01" "x\x01" "1\x01" "2");
    game.onRequest(a, "300003");
    game.onRequest(b, "300003");
    // FindingResponse: the game id is the first field of the body's first section.
    std::string body = msocket::pieceAt(msocket::split(a->last, msocket::SEP_BODY), 1);
    std::string gameId = msocket::pieceAt(msocket::split(body, msocket::SEP_FIELD), 0);
    for (auto _ : state) {
        game.onRequest(a, "1108\x04" + gameId);
        game.onRequest(b, "1108\x04" + gameId);
        for (int q = 1; q <= config.duelQuestions; ++q) {
            std::string n = std::to_string(q);
            game.onRequest(a, "62\x04" + gameId + "\x01" "1\x01" + n);
            game.onRequest(b, "62\x04" + gameId + "\x01" "2\x01" + n);
        }
        game.onRequest(a, "1110\x04" + gameId + "\x01" "1");
        game.onRequest(b, "1110\x04" + gameId + "\x01" "1");
        clock.advance(1);
        reports.run();
    }
    state.SetItemsProcessed(state.iterations());
    if (a->last.rfind("1110", 0) != 0 && a->last.rfind("300003", 0) != 0)
        state.SkipWithError(("the round did not reach the rematch: " + a->last).c_str());
    game.shutdown();
    if (batched) {
        batched->stop();
        reports.run();
    }
    std::filesystem::remove_all(dir);
    engine::setLogToStderr(true);
}
BENCHMARK(BM_DuelRound)->Arg(0)->Arg(1)->Arg(2)->ArgName("on_disk")->Unit(benchmark::kMicrosecond);

// The two transactions of a round: both stakes, then the settlement.
void BM_StakeAndSettle(benchmark::State& state) {
    engine::setLogToStderr(false);
    std::string dir = scratch("settle");
    auto storage = openStorage(state.range(0) == 1, dir);
    int64_t a = storage->loginPlayer(1, "a", "", 1'000'000'000, "1").id;
    int64_t b = storage->loginPlayer(1, "b", "", 1'000'000'000, "1").id;
    std::vector<int64_t> balances;
    int64_t gameId = 0;
    for (auto _ : state) {
        ++gameId;
        storage->takeStakes(gameId, {a, b}, 10, balances);
        server::DuelSettlement s;
        s.gameId = gameId;
        s.a = {a, 10, 20, 30, 40, true, false, false};
        s.b = {b, -10, 0, 10, 20, false, true, false};
        benchmark::DoNotOptimize(storage->settleDuel(s));
    }
    state.SetItemsProcessed(state.iterations());
    storage.reset();
    std::filesystem::remove_all(dir);
    engine::setLogToStderr(true);
}
BENCHMARK(BM_StakeAndSettle)->Arg(0)->Arg(1)->ArgName("on_disk")->Unit(benchmark::kMicrosecond);

// The same two changes for `range(0)` duels at once through the storage thread on a WAL file,
// until all are committed: what a duel's bookkeeping costs when many share a transaction.
// QV_BENCH_DATABASE=postgresql://... runs it on PostgreSQL (an empty database).
void BM_StakeAndSettleBatched(benchmark::State& state) {
    engine::setLogToStderr(false);
    std::string dir = scratch("batched");
    const char* url = std::getenv("QV_BENCH_DATABASE");
    auto database = server::openDatabaseStorage(url ? std::string(url) : dir + "/bench.sqlite");
    const std::string accountTag = std::to_string(::getpid()) + "-" + std::to_string(state.range(0));
    ReportQueue reports;
    server::BatchedStorage storage(*database, [&reports](std::function<void()> task) { reports.post(std::move(task)); });
    int64_t a = storage.loginPlayer(1, "a" + accountTag, "", 1'000'000'000, "1").id;
    int64_t b = storage.loginPlayer(1, "b" + accountTag, "", 1'000'000'000, "1").id;
    std::vector<int64_t> balances;
    storage.drain();
    reports.run();
    const uint64_t batchesBefore = storage.batchesCommitted();
    const uint64_t statementsBefore = database->statementsRun();
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            int64_t gameId = storage.newGameId(1);
            storage.takeStakes(gameId, {a, b}, 10, balances);
            server::DuelSettlement s;
            s.gameId = gameId;
            s.a = {a, 10, 20, 30, 40, true, false, false};
            s.b = {b, -10, 0, 10, 20, false, true, false};
            storage.settleDuel(s);
        }
        storage.drain();
        reports.run();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["duels_per_commit"] = static_cast<double>(state.iterations() * state.range(0)) /
                                         static_cast<double>(std::max<uint64_t>(1, storage.batchesCommitted() - batchesBefore));
    // Every statement of the stakes, the settlement and the game id, savepoints and commits included.
    state.counters["statements_per_duel"] = static_cast<double>(database->statementsRun() - statementsBefore) /
                                            static_cast<double>(state.iterations() * state.range(0));
    storage.stop();
    reports.run();
    if (database->ledgerSum(a) != database->player(a)->coin) state.SkipWithError("the ledger does not add up");
    database.reset();
    std::filesystem::remove_all(dir);
    engine::setLogToStderr(true);
}
BENCHMARK(BM_StakeAndSettleBatched)->Arg(100)->Arg(1000)->ArgName("duels")->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
