// Store purchases: the server grants a receipt's coins only when the receipt is genuine, was
// bought for the player who shows it, and has not been granted before; every refusal is a
// failed IAPChargeResponse with a reason, and the coins and the ledger stay whole.
#include "GameFixture.h"
#include "msocket/requests/IAPChargeRequest.h"
#include "msocket/responses/IAPChargeResponse.h"
#include "server/store/StoreReceipt.h"

using namespace servertest;
using server::code::IAP_CHARGE;

namespace {

std::string signedFor(long player, const std::string& order = "a1b2c3", int64_t coins = 30000,
                      const std::string& key = store::DEFAULT_RECEIPT_KEY) {
    return store::signReceipt({order, player, "coins_30k", coins, 1700000000}, key);
}

}  // namespace

class PurchaseTest : public GameFixture {
protected:
    void SetUp() override {
        config.sandboxUrl = "http://127.0.0.1:9";  // the sandbox store is in use; nothing is asked of it here
        config.allowTestReceiptKey = true;
        GameFixture::SetUp();
    }
    std::shared_ptr<msocket::IAPChargeResponse> charge(const std::shared_ptr<FakeSession>& s,
                                                       const std::string& receipt) {
        request(s, packed<msocket::IAPChargeRequest>(2, receipt));
        return s->reply<msocket::IAPChargeResponse>(IAP_CHARGE);
    }
};

TEST_F(PurchaseTest, AGenuineReceiptIsGrantedOnceAndItsReplayIsRefused) {
    auto s = open();
    long id = login(s, "device-1");
    auto first = charge(s, signedFor(id));
    ASSERT_TRUE(first->success) << first->message;
    EXPECT_EQ(first->grantedCoin, 30000);
    EXPECT_EQ(first->order, "a1b2c3");
    EXPECT_EQ(coins(id), 5000 + 30000);

    // The same receipt again, on this connection and after a new login (a client that lost the reply).
    auto again = charge(s, signedFor(id));
    EXPECT_FALSE(again->success);
    EXPECT_EQ(again->message, "receipt already used");
    EXPECT_EQ(again->order, "a1b2c3");
    auto later = open();
    login(later, "device-1");
    EXPECT_EQ(charge(later, signedFor(id))->message, "receipt already used");
    EXPECT_EQ(coins(id), 35000);

    // Another order of the same pack is a purchase of its own.
    EXPECT_TRUE(charge(later, signedFor(id, "d4e5f6"))->success);
    EXPECT_EQ(coins(id), 65000);
    expectLedgerWhole(id);
}

TEST_F(PurchaseTest, ReceiptsThatAreNotThisPlayersGenuineOnesGrantNothing) {
    auto s = open();
    long id = login(s, "device-1");
    long other = login(open(), "device-2");
    std::string genuine = signedFor(id);
    std::string moreCoins = genuine;
    moreCoins.replace(moreCoins.find(".30000."), 7, ".90000.");
    std::string flipped = genuine;
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    struct Case {
        const char* what;
        std::string receipt;
        const char* message;
    } cases[] = {
        {"no receipt", "", "purchase not verified"},
        {"coins altered", moreCoins, "receipt not genuine"},
        {"signature altered", flipped, "receipt not genuine"},
        {"signed with another key", signedFor(id, "a1b2c3", 30000, "not-the-store"), "receipt not genuine"},
        {"bought for another player", signedFor(other, "0f0f"), "receipt of another player"},
        {"not a receipt", "hello", "receipt not readable"},
        {"a number padded with zeros", "a1b2c3.0" + genuine.substr(genuine.find('.') + 1), "receipt not readable"},
        {"a field too many", genuine + ".00", "receipt not readable"},
        {"no coins", signedFor(id, "cc", 0), "receipt not readable"},
    };
    for (const Case& c : cases) {
        auto reply = charge(s, c.receipt);
        EXPECT_FALSE(reply->success) << c.what;
        EXPECT_EQ(reply->message, c.message) << c.what;
    }
    EXPECT_EQ(coins(id), 5000);
    EXPECT_EQ(coins(other), 5000);
    // The refusals used nothing up: the genuine receipt still counts once.
    EXPECT_TRUE(charge(s, genuine)->success);
    EXPECT_EQ(coins(id), 35000);
    expectLedgerWhole(id);
}

TEST_F(PurchaseTest, WithoutTheSandboxOnlyAServersOwnKeyVerifies) {
    config.sandboxUrl.clear();
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 1);
    auto s = open();
    long id = login(s, "device-1");
    // The sandbox's well-known key proves nothing in production.
    EXPECT_EQ(charge(s, signedFor(id))->message, "purchase not verified");
    EXPECT_EQ(coins(id), 5000);
    // Nor with the sandbox unless the test key was allowed on purpose.
    config.sandboxUrl = "http://127.0.0.1:9";
    config.allowTestReceiptKey = false;
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 1);
    auto sandboxed = open();
    login(sandboxed, "device-1");
    EXPECT_EQ(charge(sandboxed, signedFor(id))->message, "purchase not verified");
    EXPECT_EQ(coins(id), 5000);
    config.sandboxUrl.clear();

    config.storeReceiptKey = "the studio's own key";
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 1);
    auto own = open();
    login(own, "device-1");
    EXPECT_EQ(charge(own, signedFor(id))->message, "receipt not genuine");
    EXPECT_TRUE(charge(own, signedFor(id, "beef", 5000, "the studio's own key"))->success);
    EXPECT_EQ(coins(id), 10000);
}
