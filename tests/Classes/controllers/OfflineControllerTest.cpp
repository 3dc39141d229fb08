// The offline controllers on the offline play screen, on the hand-advanced clock: practice draws
// at the grade its answers earn and ends with the 90-second clock; the mission follows the
// server's messages (fed here as the receiving thread would hand them over) through its
// questions, verdicts, end and rejoin. Requests are recorded as readable texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Classes/controllers/DuelTestSupport.h"
#include "GlobalNames.h"
#include "controllers/IController.h"
#include "controllers/MissionController.h"
#include "controllers/PracticeController.h"
#include "data/DataBaseHelper.h"
#include "data/LevelHelper.h"
#include "data/MissionInfo.h"
#include "data/QuestionData.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/input/InputDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "msocket/IRequest.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/SyncTimeResponse.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/OfflineScreens.h"
#include "scenes/ScreenRouter.h"

namespace {

using Scene = OfflinePlayScene;
constexpr int GAME = 41;
constexpr long ME = 1001;

class OfflineControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        writable = dueltest::startOfflineHeadlessScreen(logLines, "offline");
        auto* user = qozuser::UserData::shared();
        user->me->id = ME;
        user->me->coin = 5000;
        user->gameId = GAME;
        user->langId = 2;
        *user->mission = MissionInfo();
        user->mission->available = true;
        user->mission->timeLimit = 60;
        IController::setRequestSender([this](msocket::IRequest* request) {
            requests.push_back(dueltest::readable(request->pack()));
            delete request;
        });
        ScreenRouter::shared().registerScreen(screens::HOME, [this](engine::Ref*) {
            screensShown.push_back("Home");
            auto* scene = engine::Scene::create();
            scene->setName("Home");
            return scene;
        });
        helper::LevelHelper::shared()->reset();
    }

    void TearDown() override {
        engine::InputDispatcher::shared().reset();
        engine::Director::shared().reset();
        IController::setRequestSender({});
        ScreenRouter::shared().unregisterScreen(screens::HOME);
        db::DataBaseHelper::shared()->unloadSync();
        engine::setLogSink({});
        engine::setLogToStderr(true);
        std::filesystem::remove_all(writable);
    }

    // A question bank with `perGrade` questions of every grade; each names its grade.
    static void fillDatabase(int perGrade) {
        auto* database = db::DataBaseHelper::shared();
        database->unloadSync();
        for (int grade = 1; grade <= db::DataBaseHelper::LEVEL_COUNT; ++grade) {
            for (int i = 0; i < perGrade; ++i) {
                auto* q = new db::QuestionData();
                q->level = static_cast<uint8_t>(grade);
                q->content = "grade " + std::to_string(grade) + " question " + std::to_string(i);
                q->answers = {"right " + std::to_string(grade), "wrong a", "wrong b", "wrong c"};
                database->questionsByLevel[static_cast<uint8_t>(grade)].push_back(q);
            }
        }
    }

    Scene* show(IController* controller, const char* name) {
        engine::Scene* scene = Scene::createScene(controller, name);
        screen = static_cast<Scene*>(scene->getChildren().front());
        engine::Director::shared().runWithScene(scene);
        return screen;
    }

    static void tick(int count = 1) {
        for (int i = 0; i < count; ++i)
            engine::Director::shared().mainLoop(0.1f);
    }
    bool tickUntil(Scene::GameState state, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (screen->getGameState() == state)
                return true;
            tick();
        }
        return screen->getGameState() == state;
    }

    engine::ui::Button* buttonShowing(const std::string& text) const {
        for (engine::ui::Button* button : screen->getAnswerButtons())
            if (button->isVisible() && button->getTitleText() == text)
                return button;
        return nullptr;
    }

    int countLogged(const std::string& part) const {
        int n = 0;
        for (const std::string& line : logLines)
            if (line.find(part) != std::string::npos)
                ++n;
        return n;
    }
    // Transitions into `state` ("Game over" is not "Game overed").
    int countEntered(const std::string& state) const {
        int n = 0;
        const std::string suffix = "--> " + state;
        for (const std::string& line : logLines)
            if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        return n;
    }

    std::vector<std::string> requests;
    std::vector<std::string> screensShown;
    std::vector<std::string> logLines;
    std::filesystem::path writable;
    Scene* screen = nullptr;
};

// ---- practice ---------------------------------------------------------------------------------

TEST_F(OfflineControllerTest, PracticeDrawsAtTheGradeItsAnswersEarn) {
    fillDatabase(3);
    show(PracticeController::create(), "Practice");
    struct Answer {
        bool right;
        int secondsLeftAtTap;  // the answer clock when the answer is tapped
        int grade;             // the grade of the question that follows
    };
    // 12 × 10 = 120; then 120 + 120 + 2³ = 248 (grade 2); then 248 + 96 + 27 = 371 (grade 3);
    // a wrong answer after a streak resets the streak: 371 + 5 × 10 − 50 = 371.
    const Answer answers[] = {{true, 10, 1}, {true, 10, 2}, {true, 8, 3}, {false, 10, 3}};
    for (const Answer& a : answers) {
        ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION)) << screen->getStateDescription(screen->getGameState());
        IController* controller = screen->getController();
        controller->answerTimeLeft = a.secondsLeftAtTap;
        const std::string& right = controller->question->answers.front();
        // The right text counts wherever the shuffle put it.
        engine::ui::Button* button = a.right ? buttonShowing(right) : buttonShowing("wrong b");
        ASSERT_NE(button, nullptr);
        screen->__clickedAnswerButton(button);
        EXPECT_EQ(screen->getGameState(), a.right ? Scene::RIGHT_ANSWER : Scene::WRONG_ANSWER);
        ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));
        EXPECT_EQ(controller->question->level, a.grade);
    }
    EXPECT_EQ(helper::LevelHelper::shared()->getExp(), 371);
    EXPECT_EQ(qozuser::UserData::shared()->offlineScore, 3);
    EXPECT_EQ(screen->getScoreLabel()->getString(), "3");
}

TEST_F(OfflineControllerTest, PracticeEndsWithTheGameClockAndATimeOutLeavesTheGradeAlone) {
    fillDatabase(2);
    show(PracticeController::create(), "Practice");
    EXPECT_EQ(screen->getGameClockLabel()->getString(), "01:30");
    ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));
    EXPECT_EQ(screen->getAnswerClockLabel()->getString(), "10");
    // Nine ticks leave the question open; the tenth runs it out.
    tick(91);
    EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_SHOW_QUESTION);
    EXPECT_EQ(screen->getAnswerClockLabel()->getString(), "1");
    tick(12);
    EXPECT_EQ(screen->getGameState(), Scene::TIMEED_OUT);
    EXPECT_EQ(helper::LevelHelper::shared()->getExp(), 0);
    EXPECT_EQ(countLogged("PLAYER EXP"), 0);
    // Play on without answering until the clock ends the game.
    for (int i = 0; i < 900 && screen->getGameState() != Scene::GAME_OVERED; ++i)
        tick();
    ASSERT_EQ(screen->getGameState(), Scene::GAME_OVERED);
    EXPECT_EQ(screen->getGameTimeLeft(), 0);
    EXPECT_EQ(screen->getGameClockLabel()->getString(), "00:00");
    EXPECT_FLOAT_EQ(screen->getGameTimeBar()->getPercent(), 100.f);
    EXPECT_EQ(countEntered("Game over"), 1);
    EXPECT_FALSE(screen->isGameClockRunning());
}

TEST_F(OfflineControllerTest, ClockFormatsAndStateNames) {
    const std::pair<int, const char*> clocks[] = {
        {90, "01:30"}, {65, "01:05"}, {9, "00:09"}, {600, "010:00"}, {0, "00:00"}};
    for (const auto& [seconds, text] : clocks)
        EXPECT_EQ(Scene::formatPlayTime(seconds), text) << seconds;
    const std::pair<int, const char*> states[] = {{0, "None"},         {8, "Show Question"}, {16, "Timeed out"},
                                                  {18, "Game overed"}, {19, "None"},         {-1, "None"}};
    for (const auto& [state, name] : states)
        EXPECT_STREQ(Scene::getStateDescription(int8_t(state)), name) << state;
}

// ---- mission ----------------------------------------------------------------------------------

class MissionControllerTest : public OfflineControllerTest {
protected:
    void SetUp() override {
        OfflineControllerTest::SetUp();
        mission = MissionController::create();
        show(mission, "Mission");
    }

    void deliver(msocket::IResponse* response) {
        mission->__receiveResponse(response);
        response->release();
    }
    static msocket::QuestionResponse* question(int number, std::vector<std::string> answers, int right = -1,
                                               int choice = -1) {
        auto* r = new msocket::QuestionResponse();
        r->msgId = msocket::QuestionResponse::CODE;
        r->success = true;
        r->questionNumber = number;
        r->content = "Question " + std::to_string(number);
        r->answers = std::move(answers);
        if (right >= 0) {
            r->resultCount = 1;
            r->rightAnswer = right;
            r->userIdA = ME;
            r->choiceA = choice;
        }
        return r;
    }
    static msocket::MissionEndResponse* end(bool won, int right) {
        auto* r = new msocket::MissionEndResponse();
        r->msgId = msocket::MissionEndResponse::CODE;
        r->success = true;
        r->endKind = 1;
        r->won = won;
        r->rightAnswer = right;
        return r;
    }
    // Taps the button showing `text`.
    void tap(const std::string& text) {
        engine::ui::Button* button = buttonShowing(text);
        ASSERT_NE(button, nullptr) << text;
        screen->__clickedAnswerButton(button);
    }

    MissionController* mission = nullptr;
};

TEST_F(MissionControllerTest, TheServersQuestionsAndVerdictsDriveTheGameToItsEnd) {
    EXPECT_EQ(screen->getGameClockLabel()->getString(), "01:00");
    ASSERT_TRUE(tickUntil(Scene::STARTED));
    tick(15);
    ASSERT_EQ(requests, std::vector<std::string>{"1108|41"});
    EXPECT_EQ(screen->getGameState(), Scene::STARTED);

    deliver(question(1, {"a", "b", "c", "d"}));
    ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));
    EXPECT_EQ(screen->getQuestionLabel()->getString(), "Question 1");
    tap("c");
    EXPECT_EQ(requests.back(), "62|41,3,1");
    // The verdict and the next question come together; the verdict is shown first.
    deliver(question(2, {"e", "f", "g", "h"}, 2, 2));
    tick(2);
    EXPECT_EQ(screen->getGameState(), Scene::RIGHTED_ANSWER);
    ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));
    EXPECT_EQ(screen->getQuestionNumber(), 2);
    EXPECT_EQ(screen->getQuestionLabel()->getString(), "Question 2");
    EXPECT_EQ(qozuser::UserData::shared()->offlineScore, 1);

    // A text that matches no answer goes out as position 5; the server's verdict decides.
    mission->clickedAnswerButton("nothing of these", 0);
    EXPECT_EQ(requests.back(), "62|41,5,2");
    tap("e");
    deliver(question(3, {"i", "j", "k", "l"}, 1, 0));
    tick(2);
    EXPECT_EQ(screen->getGameState(), Scene::WRONGED_ANSWER);
    // In a mission no answer is marked right: the screen does not know it.
    EXPECT_TRUE(screen->getController()->correctAnswer.empty());
    ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));

    // The game clock passing zero does not end a mission.
    for (int i = 0; i < 700 && screen->getGameTimeLeft() > -2; ++i)
        tick();
    EXPECT_LE(screen->getGameTimeLeft(), -1);
    EXPECT_NE(screen->getGameState(), Scene::GAME_OVER);
    EXPECT_NE(screen->getGameState(), Scene::GAME_OVERED);

    // The end judges the last answer, then the game is over.
    const size_t before = requests.size();
    deliver(question(4, {"m", "n", "o", "p"}, 0, 0));  // the answer clock ran out on the server
    tick(2);
    ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));
    tap("n");
    deliver(end(true, 1));
    EXPECT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests.back(), "300005|1001");
    EXPECT_FALSE(qozuser::UserData::shared()->mission->available);
    tick(2);
    EXPECT_EQ(screen->getGameState(), Scene::RIGHTED_ANSWER);
    ASSERT_TRUE(tickUntil(Scene::GAME_OVERED));
    EXPECT_EQ(countEntered("Game over"), 1);
    EXPECT_TRUE(mission->missionWon);

    // The connection coming back over the result (after its advertisement, say) finds no game:
    // the result stays on screen, the player leaves from there.
    screensShown.clear();
    auto* rejoin = new msocket::ReconnectionResponse();
    rejoin->msgId = msocket::ReconnectionResponse::CODE;
    rejoin->success = true;
    rejoin->reconnectKind = msocket::ReconnectionResponse::NO_GAME;
    deliver(rejoin);
    tick(30);
    EXPECT_TRUE(screensShown.empty());
    EXPECT_EQ(engine::Director::shared().getRunningScene()->getName(), "Mission");
}

// A question that comes while the last message is still to be acted on waits for the screen;
// a judged position outside the answers is a protocol error and changes nothing.
TEST_F(MissionControllerTest, TheMailboxKeepsOrderAndRefusesBadVerdicts) {
    ASSERT_TRUE(tickUntil(Scene::STARTED));
    deliver(question(1, {"a", "b", "c", "d"}));
    deliver(question(2, {"e", "f", "g", "h"}));  // stored, not shown over the first
    ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));
    EXPECT_EQ(screen->getQuestionLabel()->getString(), "Question 2");
    EXPECT_EQ(countEntered("Show Question"), 1);

    tap("f");
    deliver(question(3, {"i", "j", "k", "l"}, 7, 1));
    tick(5);
    EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_SHOW_QUESTION);
    EXPECT_EQ(countLogged("judged answer 8 outside the question's answers"), 1);

    // A refused answer (too soon for the server) judges nothing: the question takes another.
    EXPECT_FALSE(buttonShowing("g")->isTouchEnabled());
    auto* refused = question(3, {"i", "j", "k", "l"}, 1, 1);
    refused->success = false;
    deliver(refused);
    tick(5);
    EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_SHOW_QUESTION);
    EXPECT_TRUE(buttonShowing("g")->isTouchEnabled());
    EXPECT_TRUE(screen->isAnswerClockRunning());
    tap("g");
    EXPECT_EQ(requests.back(), "62|41,3,1");

    auto* sync = new msocket::SyncTimeResponse();
    sync->msgId = msocket::SyncTimeResponse::CODE;
    sync->success = true;
    sync->remainingSeconds = 4;
    deliver(sync);
    EXPECT_EQ(screen->getController()->answerTimeLeft, 4);
    deliver(question(3, {"i", "j", "k", "l"}, 2, 2));
    tick(2);
    EXPECT_EQ(screen->getGameState(), Scene::RIGHTED_ANSWER);
}

// The answer clock runs out on screen: that is the question's verdict; the server's judgement
// of the unanswered question, whenever it comes, only brings the next question.
TEST_F(MissionControllerTest, ATimeOutIsJudgedOnce) {
    struct Case {
        const char* when;
        int ticksAfterTimeout;  // when the server's judgement arrives
    };
    for (const Case c : {Case{"during the time-out display", 5}, Case{"after it", 45}}) {
        SCOPED_TRACE(c.when);
        logLines.clear();
        const int number = screen->getQuestionNumber();
        if (number == 0) {
            ASSERT_TRUE(tickUntil(Scene::STARTED));
            deliver(question(1, {"a", "b", "c", "d"}));
        }
        ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));
        ASSERT_TRUE(tickUntil(Scene::TIMEED_OUT, 120));
        tick(c.ticksAfterTimeout);
        deliver(question(screen->getQuestionNumber() + 1, {"q", "r", "s", "t"}, 0, -1));
        ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION, 100));
        EXPECT_EQ(countEntered("Wrong answer"), 0);
        EXPECT_EQ(countEntered("Timeed out"), 1);
        EXPECT_EQ(screen->getQuestionNumber(), number == 0 ? 2 : number + 1);
    }
}

// The mission's end coming after the last answer was judged, before the next question shows:
// there is no open answer left, so the game ends without a second verdict, and the end is
// never lost, wherever in that gap it lands (during the verdict's animation, or in the frames
// after the screen asked for the next question and before it showed).
TEST_F(MissionControllerTest, AnEndBetweenAVerdictAndTheNextQuestionEndsTheGame) {
    struct Case {
        const char* when;
        bool afterTheScreenAskedForTheNext;
    };
    for (const Case c : {Case{"during the verdict", false}, Case{"once the next one is asked for", true}}) {
        SCOPED_TRACE(c.when);
        logLines.clear();
        mission = MissionController::create();
        show(mission, "Mission");
        ASSERT_TRUE(tickUntil(Scene::STARTED));
        deliver(question(1, {"a", "b", "c", "d"}));
        ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));
        tap("a");
        deliver(question(2, {"e", "f", "g", "h"}, 1, 0));
        tick(2);
        ASSERT_EQ(screen->getGameState(), Scene::WRONGED_ANSWER);
        if (c.afterTheScreenAskedForTheNext) {
            // Small frames, so the end lands between the screen's request and the mailbox's
            // next reading.
            int frames = 0;
            while (!(mission->responseState == MissionController::SHOW_PENDING &&
                     mission->handledState != MissionController::SHOW_PENDING) &&
                   frames++ < 2000)
                engine::Director::shared().mainLoop(0.005f);
            ASSERT_EQ(mission->responseState, MissionController::SHOW_PENDING);
        }
        deliver(end(false, 3));
        ASSERT_TRUE(tickUntil(Scene::GAME_OVERED, 100));
        EXPECT_EQ(countEntered("Wrong answer"), 1);
        EXPECT_EQ(countEntered("Show Question"), 1);
        EXPECT_EQ(screen->getQuestionNumber(), 1);
        EXPECT_FALSE(mission->missionWon);
    }
}

TEST_F(MissionControllerTest, ARejoinRestoresTheServersViewOfTheGame) {
    ASSERT_TRUE(tickUntil(Scene::STARTED));
    deliver(question(1, {"a", "b", "c", "d"}));
    ASSERT_TRUE(tickUntil(Scene::COMPLETE_SHOW_QUESTION));

    auto* rejoin = new msocket::ReconnectionResponse();
    rejoin->msgId = msocket::ReconnectionResponse::CODE;
    rejoin->success = true;
    rejoin->reconnectKind = msocket::ReconnectionResponse::MISSION;
    rejoin->gameId = GAME;
    rejoin->questionNumber = 4;
    rejoin->content = "Question 4";
    rejoin->answers = {"w", "x", "y", "z"};
    rejoin->remainingSeconds = 6;
    rejoin->correctCount = 3;
    rejoin->missionRemainingSeconds = 31;
    deliver(rejoin);
    tick();
    EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_SHOW_QUESTION);
    EXPECT_EQ(screen->getQuestionNumber(), 4);
    EXPECT_EQ(screen->getQuestionLabel()->getString(), "Question 4");
    EXPECT_EQ(screen->getAnswerClockLabel()->getString(), "6");
    EXPECT_EQ(screen->getScoreLabel()->getString(), "3");
    EXPECT_EQ(screen->getGameClockLabel()->getString(), "00:31");
    EXPECT_NE(buttonShowing("y"), nullptr);
    EXPECT_TRUE(screen->isAnswerClockRunning());
    EXPECT_TRUE(screen->isGameClockRunning());
    // The game goes on from there.
    tap("y");
    EXPECT_EQ(requests.back(), "62|41,3,4");
    deliver(question(5, {"a", "b", "c", "d"}, 2, 2));
    tick(2);
    EXPECT_EQ(screen->getGameState(), Scene::RIGHTED_ANSWER);
}

// A client started again while its mission runs: the start screen's rejoin opens the mission
// screen straight at the server's question, without the intro or a StartGameRequest.
TEST_F(OfflineControllerTest, AMissionRejoinedAtStartOpensAtTheServersQuestion) {
    OfflineScreens::install(ScreenRouter::shared());
    qozuser::UserData::shared()->mission->timeLimit = 0;  // the offer is gone after a restart
    auto* rejoin = new msocket::ReconnectionResponse();
    rejoin->msgId = msocket::ReconnectionResponse::CODE;
    rejoin->success = true;
    rejoin->reconnectKind = msocket::ReconnectionResponse::MISSION;
    rejoin->gameId = 77;
    rejoin->questionNumber = 6;
    rejoin->content = "Question 6";
    rejoin->answers = {"a", "b", "c", "d"};
    rejoin->remainingSeconds = 8;
    rejoin->correctCount = 4;
    rejoin->missionRemainingSeconds = 40;
    engine::Scene* scene = ScreenRouter::shared().create(screens::MISSION_REJOIN, rejoin);
    rejoin->release();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getName(), "Mission");
    screen = static_cast<Scene*>(scene->getChildren().front());
    engine::Director::shared().runWithScene(scene);
    tick(30);
    EXPECT_EQ(qozuser::UserData::shared()->gameId, 77);
    EXPECT_EQ(screen->getGameState(), Scene::COMPLETE_SHOW_QUESTION);
    EXPECT_EQ(screen->getQuestionNumber(), 6);
    EXPECT_EQ(screen->getQuestionLabel()->getString(), "Question 6");
    EXPECT_EQ(screen->getScoreLabel()->getString(), "4");
    EXPECT_EQ(screen->getController()->totalTime, 40);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(countEntered("Init"), 0);
    for (const char* name : {screens::PRACTICE, screens::MISSION, screens::MISSION_REJOIN})
        ScreenRouter::shared().unregisterScreen(name);
    ScreenRouter::shared().unregisterDialog(dialogs::PRACTICE_FEE);
    ScreenRouter::shared().unregisterDialog(dialogs::MISSION);
}

TEST_F(MissionControllerTest, WithoutAGameToRejoinTheScreenGoesHome) {
    for (bool success : {true, false}) {
        SCOPED_TRACE(success ? "no game" : "failed");
        screensShown.clear();
        requests.clear();
        qozuser::UserData::shared()->mission->available = true;
        if (screensShown.empty() && engine::Director::shared().getRunningScene()->getName() != "Mission") {
            mission = MissionController::create();
            show(mission, "Mission");
        }
        auto* rejoin = new msocket::ReconnectionResponse();
        rejoin->msgId = msocket::ReconnectionResponse::CODE;
        rejoin->success = success;
        rejoin->reconnectKind = msocket::ReconnectionResponse::NO_GAME;
        deliver(rejoin);
        tick(10);
        EXPECT_EQ(screensShown, std::vector<std::string>{"Home"});
        EXPECT_EQ(engine::Director::shared().getRunningScene()->getName(), "Home");
        // Only when the server says the game is gone is the offer used and the balance asked for.
        EXPECT_EQ(qozuser::UserData::shared()->mission->available, !success);
        EXPECT_EQ(requests, success ? std::vector<std::string>{"300005|1001"} : std::vector<std::string>{});
    }
}

}  // namespace
