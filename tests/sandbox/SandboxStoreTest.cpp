// The store of quorvanta-sandbox over real HTTP: its packs, an order paid into a receipt the game
// server's check accepts, a paid order paid again (the same receipt), an order cancelled half-way
// (never paid, never a receipt), refused input, and a store key of its own that is never logged.
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SandboxFixture.h"
#include "server/ServerProcess.h"
#include "server/store/StoreReceipt.h"

using servertest::ServerProcess;
namespace fs = std::filesystem;

// Drives a running sandbox over HTTP and checks both its replies and the state it keeps between
// requests. Each test calls start() before its first request, then uses open() to get an order id,
// which the pay, cancel and lookup paths are built from. An order leaves "open" for either "paid"
// or "cancelled", and a later move to the other state must answer 409. Receipts are verified in
// the test process with store::verifyReceipt, so a reply counts only if its signature and fields
// hold.
class SandboxStore : public SandboxFixture {
protected:
    SandboxStore() : SandboxFixture("qv-sandbox-store") {}
    // Opens an order and returns its id ("" when refused).
    std::string open(const std::string& pack, const std::string& player) {
        // Both values go into the query unescaped, so callers must pass URL-safe text such as
        // "coins_5k".
        auto reply = http().Post("/store/orders?pack=" + pack + "&player=" + player);
        if (!reply || reply->status != 200)
            return {};
        return json(reply)["order"].GetString();
    }
    // Maps a missing reply to -1, which equals no HTTP status, so a failed connection shows up as
    // a mismatch rather than a dereference of an empty result.
    int status(const httplib::Result& reply) { return reply ? reply->status : -1; }
};

TEST_F(SandboxStore, PacksAndAPaidOrderWithItsReceipt) {
    start();
    auto packs = json(http().Get("/store/packs"));
    ASSERT_TRUE(packs.HasMember("data"));
    // Must stop the test on failure, because the second pack is indexed below.
    ASSERT_GE(packs["data"].Size(), 3u);
    // Starting at 0 also makes the first pack prove that its coins are positive; two packs with
    // equal coins would fail.
    int64_t lastCoins = 0;
    for (const auto& pack : packs["data"].GetArray()) {
        EXPECT_GT(pack["coins"].GetInt64(), lastCoins) << "packs come smallest first";
        EXPECT_GT(pack["price_cents"].GetInt64(), 0);
        lastCoins = pack["coins"].GetInt64();
    }
    std::string pack = packs["data"][1]["id"].GetString();
    int64_t coins = packs["data"][1]["coins"].GetInt64();

    std::string order = open(pack, "42");
    ASSERT_FALSE(order.empty());
    EXPECT_STREQ(json(http().Get("/store/orders/" + order))["status"].GetString(), "open");
    auto paid = http().Post("/store/orders/" + order + "/pay");
    ASSERT_EQ(status(paid), 200);
    std::string receiptText = json(paid)["receipt"].GetString();
    store::Receipt receipt;
    // No store key was given to start(), so the default key must verify. The fields below mean
    // something only after this check has passed.
    ASSERT_EQ(store::verifyReceipt(receiptText, store::DEFAULT_RECEIPT_KEY, receipt), store::ReceiptCheck::OK);
    EXPECT_EQ(receipt.order, order);
    EXPECT_EQ(receipt.player, 42);
    EXPECT_EQ(receipt.pack, pack);
    EXPECT_EQ(receipt.coins, coins);

    // A client that lost the answer pays again and gets the same receipt, not a second charge.
    EXPECT_EQ(json(http().Post("/store/orders/" + order + "/pay"))["receipt"].GetString(), receiptText);
    EXPECT_EQ(status(http().Post("/store/orders/" + order + "/cancel")), 409);
    EXPECT_STREQ(json(http().Get("/store/orders/" + order))["status"].GetString(), "paid");
}

TEST_F(SandboxStore, AnOrderCancelledHalfWayIsNeverPaid) {
    start();
    std::string order = open("coins_5k", "42");
    ASSERT_FALSE(order.empty());
    auto cancelled = http().Post("/store/orders/" + order + "/cancel");
    ASSERT_EQ(status(cancelled), 200);
    EXPECT_FALSE(json(cancelled).HasMember("receipt"));
    EXPECT_EQ(status(http().Post("/store/orders/" + order + "/pay")), 409);
    auto state = json(http().Get("/store/orders/" + order));
    EXPECT_STREQ(state["status"].GetString(), "cancelled");
    EXPECT_FALSE(state.HasMember("receipt"));
}

TEST_F(SandboxStore, RefusesUnknownPacksPlayersAndOrders) {
    start();
    // A malformed player gives 400, while an id that matches nothing gives 404. "42x" shows that a
    // leading number is not enough, and the escaped pack decodes to coins_5k' OR 1=1--, which must
    // be just another unknown name.
    struct Case {
        const char* what;
        std::string path;
        int status;
    } cases[] = {
        {"unknown pack", "/store/orders?pack=coins_1m&player=42", 404},
        {"no player", "/store/orders?pack=coins_5k", 400},
        {"player not a number", "/store/orders?pack=coins_5k&player=42x", 400},
        {"player zero", "/store/orders?pack=coins_5k&player=0", 400},
        {"pack with SQL", "/store/orders?pack=coins_5k%27%20OR%201%3D1--&player=42", 404},
        {"unknown order paid", "/store/orders/abcdef/pay", 404},
        {"unknown order cancelled", "/store/orders/abcdef/cancel", 404},
        {"order id not hex", "/store/orders/..%2f..%2fsandbox/pay", 404},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status(http().Post(c.path)), c.status) << c.what;
}

TEST_F(SandboxStore, ItsOwnKeySignsAndIsNeverLogged) {
    const std::string key = "studio-store-key-3141";
    start({"--store-key", key});
    std::string order = open("coins_5k", "7");
    std::string receiptText = json(http().Post("/store/orders/" + order + "/pay"))["receipt"].GetString();
    store::Receipt receipt;
    EXPECT_EQ(store::verifyReceipt(receiptText, key, receipt), store::ReceiptCheck::OK);
    // The same receipt must fail under the default key, which proves that the given key replaces
    // it.
    EXPECT_EQ(store::verifyReceipt(receiptText, store::DEFAULT_RECEIPT_KEY, receipt),
              store::ReceiptCheck::BAD_SIGNATURE);
    // Released before the log is read, so the search covers what the sandbox wrote during the
    // test.
    sandbox.reset();
    std::ifstream log(root / "sandbox.log");
    std::stringstream text;
    text << log.rdbuf();
    // Without this, an empty or missing log would pass the key search below.
    EXPECT_NE(text.str().find("store"), std::string::npos);
    EXPECT_EQ(text.str().find(key), std::string::npos);
}
