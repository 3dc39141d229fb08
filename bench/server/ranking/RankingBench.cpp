// The rankings and the login at a million players: builds (once; an existing database is reused)
// a database of --players accounts and --duels settled duels over the last seven days through the
// server's own storage calls (logins, stakes, settlements, in batches as the storage thread runs
// them), then times the top of both boards, own ranks drawn from the whole board and logins of
// existing accounts, and prints p50/p99/max of each.
//
//   bench_server_ranking --database /tmp/qv-1m.sqlite [--players 1000000] [--duels 3000000]
//   bench_server_ranking --database postgresql://...   (once that backend is built in)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "server/storage/OpenStorage.h"

namespace {

using Clock = std::chrono::steady_clock;

// Collects one duration in milliseconds per timed call. print sorts the samples in place and reads
// the last one as the maximum, so at least one add must come first.
struct Figures {
    std::vector<double> ms;
    void add(Clock::time_point began) { ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count()); }
    void print(const char* what) {
        std::sort(ms.begin(), ms.end());
        // Takes the sample at the truncated index q * n of the sorted list: with 2000 samples, p50
        // is index 1000 and p99 index 1980. The min keeps the index inside the list.
        auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
        std::printf("%-40s n=%-6zu p50 %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", what, ms.size(), at(0.5), at(0.99),
                    ms.back());
    }
};

int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The build and the login timing both take their names from here, so a login drawn below the built
// player count hits an account that exists.
std::string account(int64_t i) {
    return "bench-" + std::to_string(i);
}

void build(server::DatabaseStorage& storage, int64_t players, int64_t duels) {
    const auto began = Clock::now();
    constexpr int64_t BATCH = 5000;
    std::vector<int64_t> ids;
    ids.reserve(players);
    for (int64_t from = 0; from < players; from += BATCH) {
        storage.runBatch([&] {
            // The min shortens the last batch: 12000 players go in as 5000, 5000 and 2000.
            for (int64_t i = from; i < std::min(players, from + BATCH); ++i)
                ids.push_back(storage.loginPlayer(1, account(i), "", 1000000, std::to_string(1 + i % 12)).id);
        });
    }
    std::printf("built %lld players in %.1f s\n", static_cast<long long>(players),
                std::chrono::duration<double>(Clock::now() - began).count());
    // The fixed seed draws the same opponents and outcomes on each build with equal arguments; the
    // end times still move with the clock.
    std::mt19937_64 random(22);
    const int64_t now = unixNow();
    int64_t game = storage.lastGameId();
    std::vector<int64_t> balances;
    for (int64_t from = 0; from < duels; from += BATCH) {
        storage.runBatch([&] {
            for (int64_t d = from; d < std::min(duels, from + BATCH); ++d) {
                int64_t a = ids[random() % ids.size()], b = ids[random() % ids.size()];
                // A player drawn against itself is skipped before an id is used, so game ids stay
                // consecutive but somewhat fewer duels than asked for are stored.
                if (a == b) continue;
                ++game;
                storage.recordGame(game, 3);
                storage.takeStakes(game, {a, b}, 100, balances);
                // One duel in five is a draw; in the others a wins. Either way the third values of
                // both sides add up to the 200 staked: 200 and 0, or 100 each.
                const int outcome = static_cast<int>(random() % 5);  // 0: draw
                server::DuelSettlement s;
                s.gameId = game;
                // Spreads the ends from 0 to 604799 seconds before the one time read above.
                s.endedAt = now - static_cast<int64_t>(random() % (7 * 86400));
                s.a = {a, outcome ? 100 : 0, outcome ? 200 : 100, 20, static_cast<int>(random() % 50), outcome != 0,
                       false, false};
                s.b = {b, outcome ? -100 : 0, outcome ? 0 : 100, 10, static_cast<int>(random() % 50), false,
                       outcome != 0, false};
                storage.settleDuel(s);
            }
        });
        // Reports after every 100 batches, first at from = 495000, which prints 500000 duels.
        if ((from / BATCH) % 100 == 99)
            std::printf("  %lld duels, %.1f s\n", static_cast<long long>(from + BATCH),
                        std::chrono::duration<double>(Clock::now() - began).count());
    }
    std::printf("built %lld duels in %.1f s in all\n", static_cast<long long>(duels),
                std::chrono::duration<double>(Clock::now() - began).count());
}

}  // namespace

int main(int argc, char** argv) {
    std::string database;
    int64_t players = 1000000, duels = 3000000;
    int samples = 2000;
    // Arguments are read in pairs: a last flag without a value is ignored, and an unknown flag is
    // skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--database")) database = argv[i + 1];
        else if (!std::strcmp(argv[i], "--players")) players = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--duels")) duels = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--samples")) samples = std::atoi(argv[i + 1]);
    }
    // Two players are the least from which a duel between different accounts can be drawn. A count
    // that is not a number reads as 0 and ends here too.
    if (database.empty() || players < 2) {
        std::fprintf(stderr, "usage: bench_server_ranking --database PATH|postgresql://... [--players N] [--duels N]\n");
        return 2;
    }
    engine::setLogToStderr(false);
    // Line buffering shows the progress lines at once even when the output goes to a pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::unique_ptr<server::DatabaseStorage> storage = server::openDatabaseStorage(database);
    // Any recorded game means the database is reused as it is. --players still sets the range of
    // the draws below, so it should match the count used for the build.
    if (storage->lastGameId() == 0)
        build(*storage, players, duels);
    else
        std::printf("reusing the database at %s\n", database.c_str());
    // The deep own ranks come from the boards' snapshots: both boards taken after the build.
    const uint64_t snapshots = storage->rankSnapshots();
    const auto waited = Clock::now();
    // Waits for two more snapshots than were counted above, for about two minutes at most (1200
    // waits of 100 ms), then measures anyway.
    for (int wait = 0; wait < 1200 && storage->rankSnapshots() < snapshots + 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("rank snapshots ready after %.1f s\n", std::chrono::duration<double>(Clock::now() - waited).count());

    const int64_t day = unixNow() / 86400;
    // Indexed by board kind: 1 starts at today's UTC midnight, 3 at the first day of the week; 0
    // and 2 only fill the gaps. At Unix time 1000000, day is 11 and today starts at 950400.
    const int64_t sinceOf[] = {0, day * 86400, 0, server::weekOf(day) * 86400};
    std::mt19937_64 random(25);
    for (int kind : {1, 3}) {
        Figures top, own;
        size_t rows = 0;
        int64_t deepest = 0;
        for (int i = 0; i < samples; ++i) {
            auto began = Clock::now();
            rows = storage->ranking(kind, sinceOf[kind], 50).size();
            top.add(began);
            began = Clock::now();
            // Draws ids from 1 to players directly, which relies on the database having numbered
            // its accounts from 1 without gaps.
            server::RankRow mine = storage->rankOf(1 + static_cast<int64_t>(random() % players), kind, sinceOf[kind]);
            own.add(began);
            deepest = std::max<int64_t>(deepest, mine.rank);
        }
        std::printf("board %d (%s): %zu rows shown, deepest own rank seen %lld\n", kind,
                    kind == 1 ? "coins won today" : "duels this week", rows, static_cast<long long>(deepest));
        top.print(kind == 1 ? "  top 50 of today's coins" : "  top 50 of the week's duels");
        own.print(kind == 1 ? "  own rank, today's coins" : "  own rank, the week's duels");
    }
    Figures login;
    for (int i = 0; i < samples; ++i) {
        auto began = Clock::now();
        // Draws from 0 to players - 1, the same numbers the build gave to account.
        storage->loginPlayer(1, account(static_cast<int64_t>(random() % players)), "", 1000000, "1");
        login.add(began);
    }
    login.print("login of an existing account");
    return 0;
}
