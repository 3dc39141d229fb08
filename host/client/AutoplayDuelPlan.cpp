#include "AutoplayDuelPlan.h"

#include <chrono>
#include <memory>
#include <string>

#include "data/UserData.h"
#include "engine/automation/ScreenDriver.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "scenes/FindingScene.h"
#include "tutorial/FindingHelperLayer.h"
#include "tutorial/OnlinePlayHelperLayer.h"

namespace client {

namespace {

namespace screen = engine::automation::screen;

// A lone player waits for the server's bot; two players for each other.
constexpr float MATCH_SECONDS = 90.f;
// Every question's clock and the closing display, with room for a slow server.
constexpr float DUEL_SECONDS = 300.f;
constexpr float TAP_SECONDS = 60.f;
// A guide's steps, their animations included (the duel guide's question plays for seconds).
constexpr float GUIDE_SECONDS = 60.f;
// A guide's picture once its step's text has faded in.
constexpr float GUIDE_SETTLE_SECONDS = 0.1f;
// The other player's start and sign-in, and a challenge's answer.
constexpr float OPPONENT_ONLINE_SECONDS = 120.f;
constexpr float ANSWER_SECONDS = 60.f;
constexpr auto ASK_AGAIN_AFTER = std::chrono::seconds(2);

bool settledOn(const char* name) {
    return screen::currentName() == name && !engine::Director::shared().isInTransition();
}

// Taps a node as a player does, once it takes touches.
void tapIfTouchable(const char* path) {
    engine::Node* node = screen::find(path);
    if (node != nullptr && screen::isTouchable(node))
        screen::tapCentre(node);
}

// The matchmaking guide, when it shows: each step by a tap once it waits, then the close
// button on the last card, which goes home. Done once a real search runs or the home screen
// is back.
AutoplayStep passFindingGuide() {
    return AutoplayStep::waitUntil(
        "the matchmaking guide passed",
        [] {
            if (settledOn("Home"))
                return true;
            if (!settledOn("Finding"))
                return false;
            FindingScene* finding = screen::findOfKind<FindingScene>();
            FindingHelperLayer* guide = screen::findOfKind<FindingHelperLayer>();
            if (guide == nullptr)
                return finding != nullptr && !finding->isTutorial();
            if (guide->isWaitingForTap())
                tapIfTouchable(guide->getStep() == FindingHelperLayer::END ? "closebtn" : "guidelo");
            return false;
        },
        GUIDE_SECONDS);
}

template <typename Layer>
AutoplayStep awaitGuideStep(const char* what, int8_t step) {
    return AutoplayStep::waitUntil(
        what,
        [step] {
            Layer* guide = screen::findOfKind<Layer>();
            return guide != nullptr && guide->getStep() == step && guide->isWaitingForTap();
        },
        GUIDE_SECONDS);
}

// From the match on: the duel screen, the chat, answers until the result, back home, the coins.
AutoplayPlan duelToResultSteps() {
    return {
        AutoplayStep::awaitScreen("OnlinePlay", MATCH_SECONDS),
        // The chat: a fast phrase, then an emoticon (the emoticon buttons are named by their codes).
        AutoplayStep::tap("OnlinePlay", "Node_1/Button_5", TAP_SECONDS),
        AutoplayStep::tap("OnlinePlay", "toplo/ListView_1/msg_1", TAP_SECONDS),
        AutoplayStep::tap("OnlinePlay", "Node_1/Button_5", TAP_SECONDS),
        AutoplayStep::tap("OnlinePlay", "toplo/:D", TAP_SECONDS),
        AutoplayStep::answerUntilScreen(
            "OnlinePlay", {"Panel_1/Button_1", "Panel_1/Button_2", "Panel_1/Button_3", "Panel_1/Button_4"},
            "OnlineResult", DUEL_SECONDS),
        AutoplayStep::tap("OnlineResult", "backbtn", TAP_SECONDS),
        AutoplayStep::awaitScreen("Home", TAP_SECONDS),
        AutoplayStep::reportLine(
            [] { return "autoplay: coins " + std::to_string(qozuser::UserData::shared()->me->coin); }),
    };
}

// The players-online tab lists who was online when it asked: until a player shows, it asks
// again every few seconds (the friends' tab, then this one once more).
AutoplayStep awaitPlayerOnline() {
    auto asked = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    return AutoplayStep::waitUntil(
        "a player online to challenge",
        [asked] {
            if (!settledOn("Invite"))
                return false;
            engine::Node* row = screen::find("player_0");
            if (row != nullptr && screen::isTouchable(row))
                return true;
            if (std::chrono::steady_clock::now() - *asked < ASK_AGAIN_AFTER)
                return false;
            *asked = std::chrono::steady_clock::now();
            tapIfTouchable("invitetabbtn");
            tapIfTouchable("onlinetabbtn");
            return false;
        },
        OPPONENT_ONLINE_SECONDS);
}

}  // namespace

AutoplayPlan duelPlan(AutoplayPlan login) {
    AutoplayPlan plan = std::move(login);
    const AutoplayPlan search = {
        AutoplayStep::tap("Home", "challenge", TAP_SECONDS),
        AutoplayStep::awaitScreen("Finding", TAP_SECONDS),
        passFindingGuide(),
        // After the guide the duel button searches for real; without one the search already runs.
        AutoplayStep::tapUnlessScreen("challenge", "Finding", TAP_SECONDS),
        AutoplayStep::awaitScreen("Finding", TAP_SECONDS),
    };
    plan.insert(plan.end(), search.begin(), search.end());
    const AutoplayPlan duel = duelToResultSteps();
    plan.insert(plan.end(), duel.begin(), duel.end());
    return plan;
}

AutoplayPlan challengePlan(AutoplayPlan login) {
    AutoplayPlan plan = std::move(login);
    const AutoplayPlan challenge = {
        AutoplayStep::tap("Home", "invite", TAP_SECONDS),
        AutoplayStep::awaitScreen("Invite", TAP_SECONDS),
        AutoplayStep::tap("Invite", "onlinetabbtn", TAP_SECONDS),
        awaitPlayerOnline(),
        AutoplayStep::tap("Invite", "player_0", TAP_SECONDS),
        // The friend's acceptance brings the match: matchmaking shows it and opens the duel.
        AutoplayStep::awaitScreen("Finding", ANSWER_SECONDS),
    };
    plan.insert(plan.end(), challenge.begin(), challenge.end());
    const AutoplayPlan duel = duelToResultSteps();
    plan.insert(plan.end(), duel.begin(), duel.end());
    return plan;
}

AutoplayPlan acceptPlan(AutoplayPlan login) {
    AutoplayPlan plan = std::move(login);
    const AutoplayPlan accept = {
        // The challenge's dialog on the home screen, then its accept button.
        AutoplayStep::tap("Home", "yesbtn", OPPONENT_ONLINE_SECONDS),
        AutoplayStep::awaitScreen("Finding", ANSWER_SECONDS),
    };
    plan.insert(plan.end(), accept.begin(), accept.end());
    const AutoplayPlan duel = duelToResultSteps();
    plan.insert(plan.end(), duel.begin(), duel.end());
    return plan;
}

std::vector<AutoplayStep> findingGuideTourSteps() {
    std::vector<AutoplayStep> steps = {
        // The replay from the guide dialog, as a player asks for it.
        AutoplayStep::tap("Home", "btn_help", TAP_SECONDS),
        AutoplayStep::tap("Home", "dialoglo/challengebtn", TAP_SECONDS),
        AutoplayStep::awaitScreen("Finding", TAP_SECONDS),
    };
    const std::pair<int8_t, const char*> finding[] = {{FindingHelperLayer::TIME, "time"},
                                                      {FindingHelperLayer::BACK, "back"},
                                                      {FindingHelperLayer::COIN, "coin"},
                                                      {FindingHelperLayer::END, "end"}};
    for (const auto& [step, name] : finding) {
        steps.push_back(awaitGuideStep<FindingHelperLayer>("the matchmaking guide's step", step));
        steps.push_back(AutoplayStep::snapshot("Finding", std::string("Finding-guide-") + name, GUIDE_SETTLE_SECONDS));
        if (step != FindingHelperLayer::END)
            steps.push_back(AutoplayStep::tap("Finding", "guidelo", TAP_SECONDS));
    }
    steps.push_back(AutoplayStep::tap("Finding", "moretutbtn", TAP_SECONDS));
    steps.push_back(AutoplayStep::awaitScreen("OnlinePlay", TAP_SECONDS));
    const std::pair<int8_t, const char*> duel[] = {
        {OnlinePlayHelperLayer::BASIC1, "basic1"}, {OnlinePlayHelperLayer::BASIC2, "basic2"},
        {OnlinePlayHelperLayer::BASIC3, "basic3"}, {OnlinePlayHelperLayer::CHAT, "chat"},
        {OnlinePlayHelperLayer::INTRO, "intro"},   {OnlinePlayHelperLayer::QUESTION, "question"},
        {OnlinePlayHelperLayer::END_TUT, "end"}};
    for (const auto& [step, name] : duel) {
        steps.push_back(awaitGuideStep<OnlinePlayHelperLayer>("the duel guide's step", step));
        steps.push_back(
            AutoplayStep::snapshot("OnlinePlay", std::string("OnlinePlay-guide-") + name, GUIDE_SETTLE_SECONDS));
        if (step != OnlinePlayHelperLayer::END_TUT)
            steps.push_back(AutoplayStep::tap("OnlinePlay", "Panel_2", TAP_SECONDS));
    }
    steps.push_back(AutoplayStep::tap("OnlinePlay", "backtutbtn", TAP_SECONDS));
    steps.push_back(AutoplayStep::awaitScreen("Home", TAP_SECONDS));
    return steps;
}

}  // namespace client
