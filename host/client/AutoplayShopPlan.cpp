// The shop plan: log in with a device account, open the coin shop from home, buy the first pack
// through the store's sheet, and check that the balance rose by exactly that pack's coins (and
// stays there), then go home.
#include "AutoplayShopPlan.h"

#include <memory>

#include "AutoplayMenuPlans.h"
#include "data/UserData.h"
#include "engine/automation/ScreenDriver.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "scenes/ChargingScene.h"

namespace client {
namespace {

constexpr float START_SECONDS = 15.f;
constexpr float LOGIN_SECONDS = 60.f;
constexpr float STEP_SECONDS = 30.f;

ChargingScene* runningShop() {
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    for (engine::Node* child : scene ? scene->getChildren() : std::vector<engine::Node*>{})
        if (auto* shop = dynamic_cast<ChargingScene*>(child))
            return shop;
    return nullptr;
}

long balance() {
    return qozuser::UserData::shared()->me->coin;
}

struct Purchase {
    long before = 0;
    long coins = 0;
};

}  // namespace

AutoplayPlan shopPlan() {
    auto purchase = std::make_shared<Purchase>();
    return {
        AutoplayStep::awaitScreen("Splash", START_SECONDS),
        AutoplayStep::tapUnlessShown("lang_2", "Panel_1/Button_2", "Home", LOGIN_SECONDS),
        AutoplayStep::tapUnlessScreen("Panel_1/Button_2", "Home", LOGIN_SECONDS),
        AutoplayStep::awaitScreen("Home", STEP_SECONDS),
        skipHomeGuide(),
        AutoplayStep::tap("Home", "Button_2", STEP_SECONDS),
        AutoplayStep::awaitScreen("Charging", STEP_SECONDS),
        // The packs came from the store: note the balance and the first pack, then buy it.
        AutoplayStep::waitUntil(
            "the store's packs",
            [] {
                ChargingScene* shop = runningShop();
                return shop != nullptr && !shop->packs().empty() &&
                       engine::automation::screen::isTouchable(engine::automation::screen::find("pack_0"));
            },
            STEP_SECONDS),
        AutoplayStep::call("noting the balance and the first pack",
                           [purchase] {
                               purchase->before = balance();
                               if (ChargingScene* shop = runningShop())
                                   purchase->coins = shop->packs().front().coins;
                           }),
        AutoplayStep::tap("Charging", "pack_0", STEP_SECONDS),
        AutoplayStep::tap("Charging", "buybtn", STEP_SECONDS),
        AutoplayStep::waitUntil(
            "the balance to rise by the pack's coins",
            [purchase] { return purchase->coins > 0 && balance() == purchase->before + purchase->coins; },
            STEP_SECONDS),
        AutoplayStep::tap("Charging", "confirmbtn", STEP_SECONDS),
        AutoplayStep::tap("Charging", "backbtn", STEP_SECONDS),
        AutoplayStep::awaitScreen("Home", STEP_SECONDS),
        // Exactly once: the balance is still the one grant's.
        AutoplayStep::waitUntil(
            "the balance to stay at one grant", [purchase] { return balance() == purchase->before + purchase->coins; },
            STEP_SECONDS),
    };
}

}  // namespace client
