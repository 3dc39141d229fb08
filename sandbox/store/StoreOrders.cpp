/*
 * Keeps the store's packs and orders in SQLite and moves each order from open to one of two final
 * states. Database work goes through SandboxDatabase::locked, which hands the lambda the
 * connection and its statement cache. prepare must run before the other calls, since it creates
 * the tables they query. An order copies the pack's coins when it is opened, and paying signs that
 * stored copy into a receipt kept with the row. pay and cancel share one path, close, which
 * decides from the stored status whether anything changes.
 */
#include "sandbox/store/StoreOrders.h"

#include <chrono>

#include "sandbox/SandboxDatabase.h"
#include "sandbox/Secrets.h"
#include "server/store/StoreReceipt.h"

namespace sandbox {
namespace {

using server::Statement;
using server::StatementCache;
using server::Transaction;

int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// IF NOT EXISTS lets this run on every start, but it also means that editing a column here does
// not change a table that already exists. closed_at stays 0 while an order is open.
const char* const SCHEMA = R"sql(
    CREATE TABLE IF NOT EXISTS store_packs(id TEXT PRIMARY KEY, coins INTEGER NOT NULL, price_cents INTEGER NOT NULL,
        currency TEXT NOT NULL, position INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS store_orders(id TEXT PRIMARY KEY, player INTEGER NOT NULL, pack TEXT NOT NULL,
        coins INTEGER NOT NULL, status TEXT NOT NULL, receipt TEXT NOT NULL DEFAULT '',
        created_at INTEGER NOT NULL, closed_at INTEGER NOT NULL DEFAULT 0);
)sql";

struct SeedPack {
    const char* id;
    int64_t coins;
    int64_t priceCents;
};

// The order of this array is the order of sale, because prepare numbers the packs by it. Prices
// are in cents, so 499 is 4.99.
const SeedPack PACKS[] = {
    {"coins_5k", 5000, 99},
    {"coins_30k", 30000, 499},
    {"coins_70k", 70000, 999},
    {"coins_160k", 160000, 1999},
};

std::optional<StoreOrder> readOrder(sqlite3* db, StatementCache& cache, const std::string& id) {
    Statement s(db, cache, "SELECT id, player, pack, coins, status, receipt FROM store_orders WHERE id = ?");
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    // The fields are filled by position, so the SELECT list, these column indexes and StoreOrder's
    // member order must change together. Columns count from 0, while bound parameters count from
    // 1.
    return StoreOrder{s.text(0), s.integer(1), s.text(2), s.integer(3), s.text(4), s.text(5)};
}

}  // namespace

StoreOrders::StoreOrders(SandboxDatabase& database, std::string receiptKey)
    : database_(database), receiptKey_(std::move(receiptKey)) {}

void StoreOrders::prepare() {
    database_.locked([](sqlite3* db, StatementCache& cache) {
        server::exec(db, SCHEMA);
        Transaction tx(db);
        int position = 0;
        for (const SeedPack& pack : PACKS) {
            // OR IGNORE leaves a pack that is already stored as it is, so changing coins or price
            // in PACKS has no effect on a database seeded earlier. The position advances for
            // ignored rows too, giving the four packs 0 to 3 on every run.
            Statement(db, cache,
                      "INSERT OR IGNORE INTO store_packs(id, coins, price_cents, currency, position) "
                      "VALUES(?, ?, ?, 'USD', ?)")
                .bind(1, std::string(pack.id))
                .bind(2, pack.coins)
                .bind(3, pack.priceCents)
                .bind(4, position++)
                .run();
        }
        tx.commit();
    });
}

std::vector<CoinPack> StoreOrders::packs() {
    return database_.locked([](sqlite3* db, StatementCache& cache) {
        std::vector<CoinPack> packs;
        Statement s(db, cache, "SELECT id, coins, price_cents, currency FROM store_packs ORDER BY position");
        while (s.step())
            packs.push_back({s.text(0), s.integer(1), s.integer(2), s.text(3)});
        return packs;
    });
}

std::optional<StoreOrder> StoreOrders::open(const std::string& packId, int64_t player) {
    std::string id = randomHex(12);
    return database_.locked([&](sqlite3* db, StatementCache& cache) -> std::optional<StoreOrder> {
        Statement pack(db, cache, "SELECT coins FROM store_packs WHERE id = ?");
        pack.bind(1, packId);
        if (!pack.step())
            return std::nullopt;
        // The coins are copied into the order, so a later change to the pack does not alter what
        // this order's receipt grants.
        int64_t coins = pack.integer(0);
        Statement(db, cache,
                  "INSERT INTO store_orders(id, player, pack, coins, status, created_at) VALUES(?, ?, ?, ?, 'open', ?)")
            .bind(1, id)
            .bind(2, player)
            .bind(3, packId)
            .bind(4, coins)
            .bind(5, unixNow())
            .run();
        return StoreOrder{id, player, packId, coins, "open", ""};
    });
}

std::optional<StoreOrder> StoreOrders::order(const std::string& id) {
    return database_.locked([&](sqlite3* db, StatementCache& cache) { return readOrder(db, cache, id); });
}

// Reads, decides and writes within one locked call and one transaction. UNKNOWN leaves `out`
// untouched; the other outcomes fill it. For example, paying an open order stores "paid" with a
// receipt, paying again returns DONE with that stored receipt, and cancelling it then returns
// ALREADY_PAID.
StoreOrders::Outcome StoreOrders::close(const std::string& id, StoreOrder& out, const char* to, Outcome otherwise,
                                        const std::function<void(StoreOrder&)>& prepare) {
    return database_.locked([&](sqlite3* db, StatementCache& cache) {
        Transaction tx(db);
        std::optional<StoreOrder> order = readOrder(db, cache, id);
        if (!order)
            return Outcome::UNKNOWN;
        // Copied before the status checks, so a repeated or refused call still shows the caller
        // the stored order, including its receipt.
        out = *order;
        // Closing an order the same way again changes nothing; the other way is refused.
        if (order->status == to)
            return Outcome::DONE;
        if (order->status != "open")
            return otherwise;
        out.status = to;
        // Runs before the UPDATE because the row is written from `out`. If it throws, neither the
        // UPDATE nor the commit is reached.
        prepare(out);
        Statement(db, cache, "UPDATE store_orders SET status = ?, receipt = ?, closed_at = ? WHERE id = ?")
            .bind(1, out.status)
            .bind(2, out.receipt)
            .bind(3, unixNow())
            .bind(4, id)
            .run();
        tx.commit();
        return Outcome::DONE;
    });
}

StoreOrders::Outcome StoreOrders::pay(const std::string& id, StoreOrder& out) {
    // The receipt is built from the stored order, not from anything the caller left in `out`.
    // close calls this only for an open order, so a repeated payment does not sign a second
    // receipt with a newer time.
    return close(id, out, "paid", Outcome::ALREADY_CANCELLED, [this](StoreOrder& order) {
        order.receipt = store::signReceipt({order.id, order.player, order.pack, order.coins, unixNow()}, receiptKey_);
    });
}

StoreOrders::Outcome StoreOrders::cancel(const std::string& id, StoreOrder& out) {
    return close(id, out, "cancelled", Outcome::ALREADY_PAID, [](StoreOrder&) {});
}

}  // namespace sandbox
