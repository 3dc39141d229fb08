// The store's records in the sandbox database: the coin packs on sale and the orders players
// open, pay or cancel. A paid order carries its signed receipt. Safe from several HTTP workers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

class SandboxDatabase;

struct CoinPack {
    std::string id;
    int64_t coins = 0;
    int64_t priceCents = 0;
    std::string currency;
};

struct StoreOrder {
    std::string id;
    int64_t player = 0;
    std::string pack;
    int64_t coins = 0;
    std::string status;   // "open", "paid" or "cancelled"
    std::string receipt;  // paid orders only
};

class StoreOrders {
public:
    StoreOrders(SandboxDatabase& database, std::string receiptKey);

    // Creates the tables; seeds the packs on the first run.
    void prepare();

    std::vector<CoinPack> packs();
    // A new open order of the pack for the player, or nullopt for an unknown pack.
    std::optional<StoreOrder> open(const std::string& packId, int64_t player);
    std::optional<StoreOrder> order(const std::string& id);

    enum class Outcome { DONE, UNKNOWN, ALREADY_PAID, ALREADY_CANCELLED };
    // Takes the money and signs the receipt; paying a paid order again gives the same receipt.
    Outcome pay(const std::string& id, StoreOrder& out);
    // Cancels an open order (nothing is charged); a paid order cannot be cancelled.
    Outcome cancel(const std::string& id, StoreOrder& out);

private:
    // Moves an open order to `to` (after `prepare` filled it in); an order already there is left
    // as it is, one closed the other way gives `otherwise`.
    Outcome close(const std::string& id, StoreOrder& out, const char* to, Outcome otherwise,
                  const std::function<void(StoreOrder&)>& prepare);

    SandboxDatabase& database_;
    std::string receiptKey_;
};

}  // namespace sandbox
