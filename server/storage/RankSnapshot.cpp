/*
 * Answers how many rows of a board rank above a key, using a sorted copy held in memory. above()
 * notes the wanted period of each kind and wakes the thread when it changes; loop() scans the
 * wanted boards in turn and swaps in the results under the mutex. The scan itself runs unlocked,
 * so requests do not wait for it.
 */
#include "server/storage/RankSnapshot.h"

#include <pthread.h>

#include <algorithm>
#include <exception>

#include "engine/base/Log.h"

namespace server {

RankSnapshot::RankSnapshot(Scan scan, std::chrono::milliseconds every) : scan_(std::move(scan)), every_(every) {
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qv-ranks");
        loop();
    });
}

RankSnapshot::~RankSnapshot() {
    {
        // Set under the mutex; otherwise the thread could test the flag, miss the notify and sleep
        // out a full interval.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

uint64_t RankSnapshot::taken() const {
    std::lock_guard lock(mutex_);
    return taken_;
}

std::optional<int64_t> RankSnapshot::above(int kind, int64_t period, const RankKey& key) {
    std::shared_ptr<const Board> board;
    {
        std::lock_guard lock(mutex_);
        auto wanted = wanted_.find(kind);
        if (wanted == wanted_.end() || wanted->second != period) {
            wanted_[kind] = period;
            wake_.notify_all();
        }
        auto found = boards_.find({kind, period});
        if (found == boards_.end()) return std::nullopt;
        // The shared pointer keeps this board alive after the lock is dropped, even if loop()
        // replaces it meanwhile.
        board = found->second;
    }
    const auto& order = board->order;
    // With scores 50, 40, 30 and a key of 35 the position is 2: two rows above. The scan must be
    // sorted as ranksAbove sorts.
    auto at = std::lower_bound(order.begin(), order.end(), key, ranksAbove);
    int64_t above = at - order.begin();
    return above;
}

void RankSnapshot::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        std::map<int, int64_t> wanted = wanted_;
        lock.unlock();
        for (const auto& [kind, period] : wanted) {
            auto board = std::make_shared<Board>();
            try {
                const auto began = std::chrono::steady_clock::now();
                board->order = scan_(kind, period);
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
                if (ms > 1000)
                    engine::log("storage: the rank snapshot of board %d (%zu rows) took %.0f ms", kind,
                                board->order.size(), ms);
            } catch (const std::exception& error) {
                engine::log("storage: rank snapshot of board %d failed: %s", kind, error.what());
                // The board taken before stays in use and the next round tries again.
                continue;
            }
            lock.lock();
            // Boards of earlier periods are let go.
            std::erase_if(boards_, [k = kind](const auto& entry) { return entry.first.first == k; });
            boards_[{kind, period}] = std::move(board);
            ++taken_;
            lock.unlock();
        }
        lock.lock();
        // Woken early when a board nobody had asked for is wanted.
        wake_.wait_for(lock, every_, [this, &wanted] { return stopping_ || wanted_ != wanted; });
    }
}

}  // namespace server
