// The coin shop's purchase component: the store's coin packs, a purchase of one pack for the
// signed-in player (open an order, then pay or cancel it, as a store's payment sheet does), and
// the receipts on their way to the game server.
//
// On the desktop the store is the sandbox's, over the engine's HTTP client. A paid order's
// receipt is written to "store-receipts.txt" in the writable folder before it is sent as an
// IAPChargeRequest, and leaves the file only when the server has settled it (granted, or refused
// for good: used before, not genuine, another player's). Every login sends what is still there,
// so a purchase whose grant never reached the server is granted on the next start, once. An
// order whose payment got no answer from the store is noted there too ("order:ID") and looked up
// at the next login: paid, its receipt goes to the server; never paid, it is cancelled.
// Main thread only; the HTTP completions and the server's replies arrive there.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class EventListenerCustom;
}

namespace plugin {

struct CoinPackOffer {
    std::string id;
    long coins = 0;
    long priceCents = 0;
    std::string currency;
};

class PurchasePlugin {
public:
    static constexpr char RECEIPTS_FILE[] = "store-receipts.txt";
    static constexpr char DEFAULT_STORE_URL[] = "http://127.0.0.1:8090";

    static PurchasePlugin* shared();

    void configure(const std::string& storeUrl);
    const std::string& storeUrl() const { return storeUrl_; }
    // At launch: reads the waiting receipts and starts following the server's replies.
    void initialize();
    void shutdown();

    using PacksDone = std::function<void(bool ok, const std::vector<CoinPackOffer>& packs)>;
    void loadPacks(PacksDone done);
    // Reads a /store/packs reply ({"data":[{"id","coins","price_cents","currency"}, ...]});
    // false when it is refused (too large, nested too deeply) or not such a list.
    static bool parsePacks(const std::string& body, std::vector<CoinPackOffer>& packs);
    // Opens an order of the pack for the player; done(ok, order id).
    void beginPurchase(const std::string& pack, long player,
                       std::function<void(bool ok, const std::string& order)> done);
    // Pays the open order; on success the receipt is kept and sent to the server (done(true)).
    void confirmPurchase(const std::string& order, std::function<void(bool ok)> done);
    // The player backed out before paying.
    void cancelPurchase(const std::string& order, std::function<void(bool ok)> done);

    // Receipts paid for and not settled by the server yet, oldest first.
    const std::vector<std::string>& pendingReceipts() const { return pending_; }
    // Sends every waiting receipt bought for `player` (after each login of that player).
    void sendPending(long player);
    // Asks the store about every order whose payment got no answer: a paid one's receipt joins
    // the waiting ones, an open one is cancelled (after each login).
    void recoverOrders(long player);
    const std::vector<std::string>& unansweredOrders() const { return unanswered_; }
    // The server settled `order`; `success` false with `message` its refusal.
    void settle(const std::string& order, bool success, const std::string& message);

private:
    void send(const std::string& receipt);
    void keep(const std::string& receipt);
    void forget(const std::string& order);
    void save();
    std::string filePath() const;

    std::string storeUrl_ = DEFAULT_STORE_URL;
    std::vector<std::string> pending_;
    std::vector<std::string> unanswered_;  // orders paid for without an answer from the store
    // Receipts sent on this connection and not answered yet, in the order sent: the server answers
    // a connection's requests in order, so the first one of an order is the one its reply is for.
    // A lost connection forgets them: the next login sends them again.
    std::deque<std::string> sent_;
    engine::EventListenerCustom* listener_ = nullptr;
    engine::EventListenerCustom* networkListener_ = nullptr;
};

}  // namespace plugin
