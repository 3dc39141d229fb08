// Own ranks far down a big board without counting the board on every request. A database counts
// the rows above a player one index entry at a time, so a live count costs as much as the rank is
// deep (about 50 ms for the middle of a million players). The top of each board is counted live
// (up to LIVE_RANKS rows); below that, a player's rank is the number of rows above their current
// score in a snapshot of the board's order, taken every few seconds on a thread of its own from a
// connection of its own, never on the game loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace server {

// A place on a board: ordered by score (higher first), then plays (more first), then player id.
struct RankKey {
    int64_t score = 0;
    int64_t plays = 0;
    int64_t playerId = 0;
};

// True when `a` ranks above `b`.
inline bool ranksAbove(const RankKey& a, const RankKey& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.plays != b.plays) return a.plays > b.plays;
    return a.playerId < b.playerId;
}

class RankSnapshot {
public:
    // Ranks above this are always counted live.
    static constexpr int LIVE_RANKS = 1000;
    // Reads a whole board (kind, period) in its order; runs on the snapshot thread.
    using Scan = std::function<std::vector<RankKey>(int kind, int64_t period)>;

    RankSnapshot(Scan scan, std::chrono::milliseconds every);
    ~RankSnapshot();
    RankSnapshot(const RankSnapshot&) = delete;
    RankSnapshot& operator=(const RankSnapshot&) = delete;

    // Rows of the board ranked above `key` (the player's own row not counted) at the last
    // snapshot; nothing when there is no snapshot of that board yet, which asks for one.
    std::optional<int64_t> above(int kind, int64_t period, const RankKey& key);
    // Snapshots taken so far.
    uint64_t taken() const;

private:
    struct Board {
        std::vector<RankKey> order;
    };
    void loop();

    Scan scan_;
    std::chrono::milliseconds every_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // The latest period asked for per kind, and its last snapshot.
    std::map<int, int64_t> wanted_;
    std::map<std::pair<int, int64_t>, std::shared_ptr<const Board>> boards_;
    uint64_t taken_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
