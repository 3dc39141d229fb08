// The day's mission on the headless backend against the real server, on the wall clock (the
// server's mission runs on real time): the mission dialog shows the server's offer, the game
// plays question by question with the server's verdicts, a time-out is judged once, the
// connection may drop and the game resumes, the server's end shows the result and pays the
// reward once; giving up ends it. The player who "knows" the answers reads the server's private
// bank, as only a test may.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "OfflineTestSupport.h"
#include "scenes/ScreenHooks.h"
#include "controllers/MissionController.h"
#include "data/LocalizedString.h"
#include "data/MissionInfo.h"
#include "engine/base/EventDispatcher.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "msocket/SocketController.h"
#include "msocket/requests/UserInfoRequest.h"
#include "scenes/BaseScene.h"

namespace {

using namespace offlinetest;

constexpr int MISSION_SECONDS = 16;
constexpr int TARGET = 2;

// Question text → its right answer, from the server's private bank of a language.
std::map<std::string, std::string> answerKey(int language) {
    std::map<std::string, std::string> key;
    std::ifstream in(fs::path(QV_SOURCE_DIR) / "content/questions/match" / (std::to_string(language) + ".tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t'))
            fields.push_back(field);
        if (fields.size() >= 4)
            key.emplace(fields[2], fields[3]);
    }
    return key;
}

enum class Play { RIGHT, WRONG, NONE };

class MissionScreenTest : public OfflineScreenTest {
public:
    static void SetUpTestSuite() {
        startSuite({"--mission-seconds", std::to_string(MISSION_SECONDS), "--mission-target", std::to_string(TARGET)});
    }

protected:
    // One frame on the wall clock.
    // One frame of the real time that has passed (at most 0.1 s), so the game's clocks keep pace
    // with the server's even on a loaded machine, where a frame takes longer than it sleeps.
    static void realFrame() {
        static auto last = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        last = now;
        engine::Director::shared().mainLoop(std::max(dt, FRAME));
    }

    // Frames on the wall clock until `condition` holds (true) or `seconds` pass: the server's
    // replies come in real time, whatever the game's clock does.
    static bool waitReal(const std::function<bool()>& condition, int seconds = 10) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (condition())
                return true;
            realFrame();
        }
        return condition();
    }

    void startMission() {
        ASSERT_TRUE(driver.tap("account")) << driver.failure();
        ASSERT_TRUE(driver.waitShown("acceptbtn")) << driver.failure();
        ASSERT_TRUE(driver.tap("acceptbtn")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen("Mission")) << driver.failure();
    }

    // Plays on the wall clock until the result dialog comes (true) or `seconds` pass; each new
    // question is answered as `choose(number)` says, once its answers take taps.
    bool playUntilTheEnd(const std::function<Play(int)>& choose, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int answered = 0;
        while (std::chrono::steady_clock::now() < until) {
            realFrame();
            Scene* screen = play();
            if (screen == nullptr)
                return false;
            if (clockAtEnd.empty() &&
                (screen->getGameState() == Scene::GAME_OVER || screen->getGameState() == Scene::GAME_OVERED))
                clockAtEnd = screen->getGameClockLabel()->getString();
            if (screen->getGameState() == Scene::GAME_OVERED)
                return driver.waitShown("backbtn", 5);
            const int number = screen->getQuestionNumber();
            if (!readQuestion(screen) || number == answered)
                continue;
            answered = number;
            const Play how = choose(number);
            if (how == Play::NONE)
                continue;
            // The server asks in the player's language, from its private bank.
            const std::string& content = screen->getController()->question->content;
            EXPECT_EQ(key.count(content), 1u) << "not a question of the player's language: " << content;
            const std::string right = key.count(content) ? key[content] : std::string();
            for (engine::ui::Button* button : screen->getAnswerButtons()) {
                if ((button->getTitleText() == right) == (how == Play::RIGHT)) {
                    engine::automation::screen::tapCentre(button);
                    break;
                }
            }
        }
        return false;
    }

    // True once the question on screen has been read for a while, as a person reads it: the
    // server refuses answers sooner than a second after its clock starts.
    bool readQuestion(Scene* screen) {
        const bool open = screen->getGameState() == Scene::COMPLETE_SHOW_QUESTION &&
                          engine::automation::screen::isTouchable(screen->getAnswerButtons()[0]);
        if (!open || screen->getQuestionNumber() != readingNumber) {
            readingNumber = open ? screen->getQuestionNumber() : 0;
            readingSince = std::chrono::steady_clock::now();
            return false;
        }
        return std::chrono::steady_clock::now() - readingSince > std::chrono::milliseconds(1200);
    }

    static std::string textOf(const char* path) {
        auto* text = dynamic_cast<engine::ui::Text*>(engine::automation::screen::find(path));
        return text != nullptr ? text->getString() : "(missing " + std::string(path) + ")";
    }

    std::map<std::string, std::string> key;
    // The game clock as the server's end found it.
    std::string clockAtEnd;
    int readingNumber = 0;
    std::chrono::steady_clock::time_point readingSince;
};

// The offer as the server made it, a game answered right until the server's time limit, the
// win with its share offer, and the reward paid once.
TEST_F(MissionScreenTest, AWonMissionShowsTheServersOfferAndPaysTheRewardOnce) {
    std::vector<std::string> categories;
    screenhooks::current().logEvent = [&categories](const std::string& category, const std::string&,
                                                    const std::string&, long) { categories.push_back(category); };
    key = answerKey(2);
    reachHome(2);
    const long before = coins();
    auto* mission = qozuser::UserData::shared()->mission;
    ASSERT_TRUE(mission->available);
    ASSERT_TRUE(driver.tap("account")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("acceptbtn")) << driver.failure();
    EXPECT_EQ(textOf("targetmissiontxt"), std::to_string(TARGET));
    EXPECT_EQ(textOf("contenttimetxt"), "00:00:16");
    EXPECT_EQ(textOf("betvaluetxt"), "500");
    EXPECT_EQ(textOf("rewardvaluetxt"), "2,000");  // English groups with commas
    advance(1);
    screenshot("missiondialog_en");
    ASSERT_TRUE(driver.tap("acceptbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Mission")) << driver.failure();
    EXPECT_EQ(play()->getGameClockLabel()->getString(), "00:16");

    bool shot = false;
    ASSERT_TRUE(playUntilTheEnd(
        [&](int number) {
            if (number == 2 && !shot) {
                screenshot("mission_question_en");
                shot = true;
            }
            return Play::RIGHT;
        },
        MISSION_SECONDS + 15))
        << "the mission did not end";
    // The mission's clock and the server's time limit agree: the end comes on the last second.
    EXPECT_TRUE(clockAtEnd == "00:00" || clockAtEnd == "00:01") << clockAtEnd;
    EXPECT_TRUE(driver.waitShown("backbtn", 5)) << driver.failure();
    EXPECT_EQ(categories, std::vector<std::string>{"mis_finish"}) << "a mission, not a practice game";
    auto* controller = dynamic_cast<MissionController*>(play()->getController());
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->missionWon);
    EXPECT_GE(qozuser::UserData::shared()->offlineScore, TARGET);
    EXPECT_EQ(textOf("messagetxt"), LocalizedString("OFFLINE_MISSION_COMPLETE"));
    EXPECT_TRUE(driver.waitShown("sharebtn")) << driver.failure();
    EXPECT_FALSE(mission->available);
    ASSERT_TRUE(waitReal([&] { return coins() == before - 500 + 2000; })) << "the reward";
    advance(1);
    screenshot("missionresult_en");

    ASSERT_TRUE(driver.tap("backbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    // The day's mission is over: no second game, no second reward.
    ASSERT_TRUE(driver.tap("account")) << driver.failure();
    advance(1);
    EXPECT_EQ(engine::automation::screen::find("acceptbtn"), nullptr);
    for (int i = 0; i < 30; ++i)
        realFrame();
    EXPECT_EQ(coins(), before - 500 + 2000);
}

// Wrong answers and one question left to run out: the time-out is the question's only verdict,
// the server's end says failed, no share offer, and only the fee is gone. In Vietnamese.
TEST_F(MissionScreenTest, ALostMissionJudgesATimeOutOnceAndKeepsOnlyTheFee) {
    key = answerKey(1);
    reachHome(1);
    const long before = coins();
    startMission();
    ASSERT_TRUE(
        playUntilTheEnd([](int number) { return number == 1 ? Play::NONE : Play::WRONG; }, MISSION_SECONDS + 15))
        << "the mission did not end";
    EXPECT_EQ(countLogged("--> Timeed out"), 1);
    // The server's judgement of the question that ran out brings the next one, not a verdict.
    EXPECT_EQ(countLogged("Timeed out --> Show Question"), 1);
    EXPECT_EQ(countLogged("--> Right answer"), 0);
    EXPECT_EQ(textOf("messagetxt"), LocalizedString("OFFLINE_MISSION_FAIL"));
    advance(3);
    EXPECT_FALSE(engine::automation::screen::isShown(engine::automation::screen::find("sharebtn")));
    ASSERT_TRUE(waitReal([&] { return coins() == before - 500; })) << "the balance";
    screenshot("missionresult_vn");
}

// The connection drops mid-mission (the game goes to the background and comes back): the
// server's view of the game comes back on screen, and the game goes on to its end.
TEST_F(MissionScreenTest, TheMissionResumesAfterTheConnectionDrops) {
    key = answerKey(2);
    reachHome(2);
    startMission();
    Scene* screen = nullptr;
    // The first question answered right, then away while the second is on screen.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(14);
    int answered = 0;
    while (std::chrono::steady_clock::now() < until) {
        realFrame();
        screen = play();
        if (screen->getGameState() == Scene::COMPLETE_SHOW_QUESTION && screen->getQuestionNumber() == 2)
            break;
        if (!readQuestion(screen) || screen->getQuestionNumber() == answered)
            continue;
        answered = screen->getQuestionNumber();
        const std::string right = key[screen->getController()->question->content];
        for (engine::ui::Button* button : screen->getAnswerButtons())
            if (button->getTitleText() == right)
                engine::automation::screen::tapCentre(button);
    }
    ASSERT_EQ(screen->getQuestionNumber(), 2);
    const std::string question = screen->getQuestionLabel()->getString();

    engine::EventDispatcher* events = engine::Director::shared().getEventDispatcher();
    BaseScene::pauseRunningSceneToBackground();
    events->dispatchCustomEvent(global::EVENT_APP_STATUS, const_cast<char*>(global::APP_BACKGROUND));
    EXPECT_FALSE(screen->isAnswerClockRunning());
    for (int i = 0; i < 30; ++i)
        realFrame();
    events->dispatchCustomEvent(global::EVENT_APP_STATUS, const_cast<char*>(global::APP_FOREGROUND));
    BaseScene::resumeRunningSceneFromBackground();
    ASSERT_TRUE(waitReal([&] { return logged("MissionController: rejoined at question 2, 1 right"); })) << "the rejoin";
    EXPECT_TRUE(screen->isAnswerClockRunning());
    EXPECT_EQ(screen->getQuestionNumber(), 2);
    EXPECT_EQ(screen->getQuestionLabel()->getString(), question);
    EXPECT_EQ(screen->getScoreLabel()->getString(), "1");
    EXPECT_EQ(qozuser::UserData::shared()->offlineScore, 1);
    EXPECT_LE(screen->getGameTimeLeft(), MISSION_SECONDS - 5);
    screenshot("mission_rejoined_en");

    ASSERT_TRUE(playUntilTheEnd([](int) { return Play::RIGHT; }, MISSION_SECONDS)) << "the mission did not end";
    EXPECT_TRUE(dynamic_cast<MissionController*>(screen->getController())->missionWon);
}

// Giving up asks first, tells the server, and leaves the day's mission used.
TEST_F(MissionScreenTest, GivingUpTellsTheServerAndGoesHome) {
    key = answerKey(2);
    reachHome(2);
    const long before = coins();
    startMission();
    ASSERT_TRUE(waitReal([] { return play()->getGameState() == Scene::COMPLETE_SHOW_QUESTION; }))
        << "no first question";
    ASSERT_TRUE(driver.tap("Panel_1/Button_2")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("yesbtn")) << driver.failure();
    advance(1);
    screenshot("giveupconfirm_mission_en");
    ASSERT_TRUE(driver.tap("yesbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    EXPECT_FALSE(qozuser::UserData::shared()->mission->available);
    // The fee stays with the server, and nothing more goes.
    msocket::SocketController::shared()->send(msocket::UserInfoRequest::create(qozuser::UserData::shared()->me->id));
    ASSERT_TRUE(waitReal([&] { return coins() == before - 500; })) << "the balance";
}

}  // namespace
