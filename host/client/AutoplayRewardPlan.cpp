// The video plan: from home, the reward button opens the advertisement; its close button brings
// the game back as from a phone's ad window, the reconnection claims the reward, and the balance
// rises by the login's video offer, once.
#include "AutoplayRewardPlan.h"

#include <memory>

#include "data/UserData.h"

namespace client {
namespace {

constexpr float STEP_SECONDS = 30.f;

struct Reward {
    long before = 0;
    long coins = 0;
    int offered = 0;
};

long balance() {
    return qozuser::UserData::shared()->me->coin;
}

}  // namespace

AutoplayPlan videoPlan(AutoplayPlan login) {
    auto reward = std::make_shared<Reward>();
    AutoplayPlan plan = std::move(login);
    AutoplayPlan watch = {
        AutoplayStep::call("noting the balance and the video offer",
                           [reward] {
                               qozuser::UserData* user = qozuser::UserData::shared();
                               reward->before = balance();
                               reward->coins = user->rewardVideoCoin;
                               reward->offered = user->rewardVideoOffered;
                           }),
        AutoplayStep::waitUntil(
            "a video on offer", [reward] { return reward->offered >= 1 && reward->coins > 0; }, STEP_SECONDS),
        AutoplayStep::tap("Home", "video", STEP_SECONDS),
        AutoplayStep::tap("Home", "adoverlay/closebtn", STEP_SECONDS),
        AutoplayStep::waitUntil(
            "the balance to rise by the video reward",
            [reward] { return balance() == reward->before + reward->coins; }, STEP_SECONDS),
        AutoplayStep::tap("Home", "confirmbtn", STEP_SECONDS),
        AutoplayStep::waitUntil(
            "one video fewer on offer and the balance at one reward",
            [reward] {
                return qozuser::UserData::shared()->rewardVideoOffered == reward->offered - 1 &&
                       balance() == reward->before + reward->coins;
            },
            STEP_SECONDS),
    };
    plan.insert(plan.end(), watch.begin(), watch.end());
    return plan;
}

}  // namespace client
