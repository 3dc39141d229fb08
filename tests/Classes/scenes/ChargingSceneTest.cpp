// The coin shop against the real sandbox store and the real server: a pack bought by taps and
// granted exactly once, in both languages; a purchase cancelled half-way (nothing charged, no
// receipt); the server gone after the store took the money (the receipt kept and granted at the
// next start, once); and waiting receipts that are replayed, altered or another player's.
#include <httplib.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

#include "ScreenTestFixture.h"
#include "scenes/ScreenHooks.h"

#include "base/widget/InfoDialog.h"
#include "base/widget/TextFormat.h"
#include "data/ContentConfig.h"
#include "data/LanguagePack.h"
#include "data/PlayerData.h"
#include "data/UserData.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "msocket/ServerConfig.h"
#include "msocket/SocketController.h"
#include "plugins/PurchasePlugin.h"
#include "scenes/ChargingScene.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"

using namespace screentest;
using qozuser::PlayerData;
using qozuser::UserData;
namespace fs = std::filesystem;

class ShopTest : public ScreenTest {
protected:
    void goHome(int languageId = 2) {
        installLanguage(languageId);
        storeAccount(languageId, PlayerData::LOGIN_DEVICE);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
        advance(0.5f);
    }
    // From home, through the coin button, to the shop with its packs.
    void openShop() {
        ASSERT_TRUE(driver.tap("Button_2")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen(screens::CHARGING)) << driver.failure();
        ASSERT_TRUE(driver.waitShown("pack_0")) << driver.failure();
        advance(0.3f);
    }
    // Taps a pack and waits for the store's sheet; the order it opened.
    std::string openSheet(const std::string& pack) {
        if (!driver.tap(pack) || !driver.waitShown("buybtn"))
            return {};
        return shop()->openOrder();
    }
    static ChargingScene* shop() {
        engine::Scene* scene = engine::Director::shared().getRunningScene();
        for (engine::Node* child : scene ? scene->getChildren() : std::vector<engine::Node*>{})
            if (auto* charging = dynamic_cast<ChargingScene*>(child))
                return charging;
        return nullptr;
    }
    static std::string shownText(const std::string& path) {
        auto* text = dynamic_cast<engine::ui::Text*>(engine::automation::screen::find(path));
        return text ? text->getString() : "(none)";
    }
    bool coinsBecome(long coins) {
        return driver.waitUntil("a balance of " + std::to_string(coins),
                                [coins] { return UserData::shared()->me->coin == coins; });
    }
    std::string receiptsFile() {
        std::ifstream in(writable / plugin::PurchasePlugin::RECEIPTS_FILE);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The sandbox store's state of an order.
    static std::string orderStatus(const std::string& order) {
        httplib::Client http("127.0.0.1", sandbox().port());
        auto reply = http.Get("/store/orders/" + order);
        if (!reply || reply->status != 200)
            return "?";
        rapidjson::Document json;
        json.Parse(reply->body.c_str());
        return json["status"].GetString();
    }
    // A paid order of the store for `player`, bought outside the game; its receipt.
    static std::string boughtElsewhere(long player, const std::string& pack = "coins_5k") {
        httplib::Client http("127.0.0.1", sandbox().port());
        auto opened = http.Post("/store/orders?pack=" + pack + "&player=" + std::to_string(player));
        rapidjson::Document json;
        json.Parse(opened ? opened->body.c_str() : "{}");
        auto paid = http.Post(std::string("/store/orders/") + json["order"].GetString() + "/pay");
        json.Parse(paid ? paid->body.c_str() : "{}");
        return json["receipt"].GetString();
    }
    // A later start of the game on this device: the purchase component reads its file again.
    void restartGame() {
        msocket::SocketController::shared()->closeSync();
        msocket::SocketController::shared()->setServerConfig(
            msocket::ServerConfig{"127.0.0.1", static_cast<unsigned short>(server().gamePort())});
        ContentConfig::shared().setBaseUrl("http://127.0.0.1:" + std::to_string(server().httpPort()));
        LanguagePack::updateLinks();
        plugin::PurchasePlugin::shared()->initialize();
        // A lost connection sends the player to the login buttons; this start logs in by itself.
        storeAccount(2, PlayerData::LOGIN_DEVICE);
        startSplash(SplashScene::LOAD_RESOURCE);
        // The start screen replaces the running one at the next frame; the home screen that
        // follows it is the new start's, not the one it replaced.
        ASSERT_TRUE(driver.waitScreen(screens::SPLASH)) << driver.failure();
        ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
        advance(1.f);
    }
};

struct ShopLanguage {
    int language;
    const char* name;
    const char* grantedText;
};

class ShopInLanguage : public ShopTest, public ::testing::WithParamInterface<ShopLanguage> {};

TEST_P(ShopInLanguage, APackBoughtByTapsIsGrantedExactlyOnce) {
    const ShopLanguage& c = GetParam();
    std::vector<std::string> events;
    screenhooks::current().logEvent = [&events](const std::string& category, const std::string& action,
                                                const std::string& label, long value) {
        events.push_back(category + "|" + action + "|" + label + "|" + std::to_string(value));
    };
    goHome(c.language);
    const long before = UserData::shared()->me->coin;
    openShop();
    ASSERT_GE(shop()->packs().size(), 2u);
    EXPECT_EQ(shop()->packs()[1].coins, 30000);
    EXPECT_EQ(shownText("pack_1/pricetxt"), "$4.99");
    EXPECT_EQ(shownText("pack_1/coinstxt"), c.language == 1 ? "30.000" : "30,000");
    screenshot(std::string("charging-") + c.name);

    const std::string order = openSheet("pack_1");
    ASSERT_FALSE(order.empty()) << driver.failure();
    advance(0.3f);
    EXPECT_EQ(orderStatus(order), "open");
    screenshot(std::string("charging-sheet-") + c.name);

    ASSERT_TRUE(driver.tap("buybtn")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("confirmbtn")) << driver.failure();
    EXPECT_NE(shownText("contenttxt").find(c.grantedText), std::string::npos) << shownText("contenttxt");
    // The purchase in the analytics, under the names they stand by: package 1, 30,000 coins.
    EXPECT_EQ(events, std::vector<std::string>{"iap|1_30000|iap|30000"});
    ASSERT_TRUE(coinsBecome(before + 30000)) << driver.failure();
    advance(0.6f);
    EXPECT_EQ(shownText("cointxt"), textformat::coins(before + 30000));
    screenshot(std::string("charging-granted-") + c.name);
    EXPECT_EQ(orderStatus(order), "paid");
    EXPECT_EQ(receiptsFile(), "") << "a granted receipt does not wait";

    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    ASSERT_TRUE(driver.tap("backbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
    // Nothing more comes: the balance stays where the one grant put it.
    advance(1.f);
    EXPECT_EQ(UserData::shared()->me->coin, before + 30000);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShopInLanguage,
                         ::testing::Values(ShopLanguage{2, "en", "You received 30,000 coins."},
                                           ShopLanguage{1, "vi", "Bạn nhận được 30.000 xu."}),
                         [](const ::testing::TestParamInfo<ShopLanguage>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ShopTest, APurchaseCancelledHalfWayChargesNothing) {
    goHome();
    const long before = UserData::shared()->me->coin;
    openShop();
    const std::string order = openSheet("pack_0");
    ASSERT_FALSE(order.empty()) << driver.failure();
    ASSERT_TRUE(driver.tap("cancelbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("confirmbtn")) << driver.failure();
    EXPECT_NE(shownText("contenttxt").find("Nothing was charged"), std::string::npos) << shownText("contenttxt");
    EXPECT_EQ(orderStatus(order), "cancelled");
    EXPECT_EQ(receiptsFile(), "");
    advance(1.f);
    EXPECT_EQ(UserData::shared()->me->coin, before);
    // The shop goes on working: the packs take taps again.
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    EXPECT_FALSE(openSheet("pack_0").empty()) << driver.failure();
}

TEST_F(ShopTest, AReceiptTheServerNeverGotIsGrantedAtTheNextStartOnce) {
    goHome();
    const long before = UserData::shared()->me->coin;
    openShop();
    const std::string order = openSheet("pack_0");
    ASSERT_FALSE(order.empty()) << driver.failure();

    // The server vanishes; the store still takes the money.
    server().kill();
    ASSERT_TRUE(driver.tap("buybtn")) << driver.failure();
    ASSERT_TRUE(driver.waitUntil("the receipt kept", [this, order] { return receiptsFile().rfind(order, 0) == 0; }))
        << driver.failure();
    EXPECT_EQ(orderStatus(order), "paid");
    EXPECT_EQ(receiptsFile().rfind(order, 0), 0u) << receiptsFile();
    // The game loses its connection and goes back to the start screen; the receipt stays.
    ASSERT_TRUE(driver.waitScreen("Splash", 20.f)) << driver.failure();
    EXPECT_EQ(receiptsFile().rfind(order, 0), 0u) << receiptsFile();

    // The next start, with the server back: the receipt goes with the login, once.
    ASSERT_TRUE(server().start(scratch() / "server", {}, {"--sandbox-url", sandbox().url(), "--allow-test-receipt-key", "on"})) << server().error();
    restartGame();
    ASSERT_TRUE(coinsBecome(before + 5000)) << driver.failure();
    EXPECT_EQ(receiptsFile(), "");
    restartGame();
    EXPECT_EQ(UserData::shared()->me->coin, before + 5000) << "no coins twice";
    EXPECT_EQ(countLogged("sending the waiting receipt"), 1);
}

TEST_F(ShopTest, APaymentTheStoreNeverAnsweredIsLookedUpAtTheNextStart) {
    goHome();
    const long before = UserData::shared()->me->coin;
    openShop();
    const std::string order = openSheet("pack_0");
    ASSERT_FALSE(order.empty()) << driver.failure();

    // The store cannot be reached as the player pays (the address of a closed port): no answer,
    // so the order is noted, not forgotten.
    plugin::PurchasePlugin::shared()->configure("http://127.0.0.1:1");
    ASSERT_TRUE(driver.tap("buybtn")) << driver.failure();
    ASSERT_TRUE(driver.waitUntil("the store's silence shown", [] {
        return shownText("contenttxt").find("cannot be reached") != std::string::npos;
    })) << driver.failure();
    EXPECT_EQ(receiptsFile(), "order:" + order + "\n");

    // The store is back: the next start asks about the order, which was never paid, and cancels
    // it. Nothing is granted.
    plugin::PurchasePlugin::shared()->configure(sandbox().url());
    restartGame();
    ASSERT_TRUE(driver.waitUntil("the order looked up", [this] { return receiptsFile().empty(); })) << driver.failure();
    ASSERT_TRUE(driver.waitUntil("the order cancelled", [order] { return orderStatus(order) == "cancelled"; }))
        << driver.failure();
    EXPECT_EQ(UserData::shared()->me->coin, before);
}

TEST_F(ShopTest, ReplayedAlteredAndForeignReceiptsGrantNothing) {
    goHome();
    const long me = UserData::shared()->me->id;
    const long before = UserData::shared()->me->coin;
    const std::string genuine = boughtElsewhere(me);
    std::string altered = genuine;
    altered.replace(altered.find(".5000."), 6, ".50000.");
    const std::string foreign = boughtElsewhere(me + 1000);
    {
        std::ofstream out(writable / plugin::PurchasePlugin::RECEIPTS_FILE);
        out << genuine << "\n"
            << altered << "\n"
            << foreign << "\n"
            << "not a receipt\n";
    }
    restartGame();
    ASSERT_TRUE(coinsBecome(before + 5000)) << driver.failure();
    ASSERT_TRUE(driver.waitUntil("the altered receipt settled", [this, altered] {
        return receiptsFile().find(altered) == std::string::npos;
    })) << driver.failure();
    EXPECT_TRUE(logged("settled: receipt not genuine"));
    EXPECT_TRUE(logged("a damaged line of store-receipts.txt is dropped"));
    // Another player's receipt is not this player's to send: it waits for its own player.
    EXPECT_EQ(receiptsFile(), foreign + "\n");

    // The genuine receipt once more (a copy of an old file): refused as used, coins unchanged.
    {
        std::ofstream out(writable / plugin::PurchasePlugin::RECEIPTS_FILE);
        out << genuine << "\n";
    }
    restartGame();
    ASSERT_TRUE(driver.waitUntil("the replay settled", [this] { return receiptsFile().empty(); })) << driver.failure();
    EXPECT_TRUE(logged("settled: receipt already used"));
    EXPECT_EQ(UserData::shared()->me->coin, before + 5000);
}
