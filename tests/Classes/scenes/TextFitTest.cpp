// Every text on every screen, window and guide step fits: the autoplay's tour (the home guide,
// the guide dialog, the matchmaking, duel and practice guides, the leaderboards, the shop, the
// profile, the avatars, the settings, the languages, the information and the news page) runs in
// Vietnamese and in English, once with the values a new player has and once with the longest a
// player can have (a 200-character name, 9,999,999 coins), and at each picture of the tour every
// text must stay inside its box and the window, be drawn whole and not be covered by an icon.
// The first start's login screen is judged once its buttons are in. A practice game is played to
// its result the same way, its texts looked at twice a second while at rest. The duel, its result
// and the mission follow the server's messages: these are handed to their controller or screen on
// the hand clock, with short and long values (names of both players, coins, a coin change, a
// question and its answers, a chat phrase, the rematch and has-left messages). The offenders are
// listed by picture or screen, node and language (the test's name).
#include "ScreenTestFixture.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Autoplay.h"
#include "GlobalNames.h"
#include "AutoplayMenuPlans.h"
#include "data/PlayerData.h"
#include "data/UserData.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/automation/ScreenDriver.h"
#include "engine/automation/TextFit.h"
#include "engine/scene/Director.h"
#include "scenes/SplashScene.h"
#include "Classes/controllers/DuelTestSupport.h"
#include "controllers/MissionController.h"
#include "data/MissionInfo.h"
#include "engine/image/Image.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/ScreenCapture.h"
#include "msocket/responses/ChatResponse.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/ReadyResponse.h"
#include "scenes/OfflinePlayScene.h"
#include "scenes/OnlineResultScene.h"
#include "scenes/PlayerWrapper.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

using namespace screentest;

namespace {

// The whole tour takes a few minutes of game time, a game less; each frame is 1/30 s.
constexpr float PLAY_SECONDS = 900.f;
// How often a game's texts are looked at: twice a second.
constexpr int LOOK_EVERY_FRAMES = 15;
// A dialog's entry animation.
constexpr float DIALOG_SETTLE_SECONDS = 1.2f;
// A home warning has risen into place.
constexpr float WARNING_RISE_SECONDS = 1.3f;
// The login buttons slide in and the logo rises after the buttons show.
constexpr float LOGIN_SETTLE_SECONDS = 2.f;

struct Case {
    int language;
    bool longest;       // a 200-character name, 9,999,999 coins
    const char* plan;   // "tour": judged at its pictures; a game's plan: judged as it plays
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string plan = info.param.plan;
    plan[0] = char(std::toupper(static_cast<unsigned char>(plan[0])));
    return std::string(info.param.language == 1 ? "Vietnamese" : "English") + plan +
           (info.param.longest ? "LongValues" : "ShortValues");
}

class TextFit : public ScreenTest, public ::testing::WithParamInterface<Case> {
protected:
    // Plays the plan from the home screen and returns every offence found, one line each:
    // "PICTURE: node \"text\": problem" (a game's plan: "SCREEN: ...", each offence once).
    std::vector<std::string> play(const Case& values) {
        // What each screen plays, on the recording sound output.
        auto* recording = new engine::RecordingAudioBackend();
        engine::AudioEngine::shared().setBackend(std::unique_ptr<engine::AudioBackend>(recording));
        size_t heard = 0;
        const bool firstStart = std::string(values.plan) == "login";
        if (!firstStart)
            installLanguage(values.language);
        const std::string prefix = std::string("textfit-") + (values.language == 1 ? "vi-" : "en-") + values.plan +
                                   (values.longest ? "-long-" : "-short-");
        std::vector<std::string> found;
        if (firstStart) {
            // A first start: the language choice, then the login screen with its buttons, once
            // they have come in.
            startSplash(SplashScene::LOAD_RESOURCE);
            const std::string language = "lang_" + std::to_string(values.language);
            EXPECT_TRUE(driver.waitShown(language)) << driver.failure();
            advance(LOGIN_SETTLE_SECONDS);
            screenshot(prefix + "Languages");
            for (const engine::automation::TextOffence& offence : engine::automation::findTextOffences())
                found.push_back("Languages: " + offence.describe());
            EXPECT_TRUE(driver.tap(language)) << driver.failure();
            EXPECT_TRUE(driver.waitShown("Panel_1/Button_2")) << driver.failure();
            advance(LOGIN_SETTLE_SECONDS);
            screenshot(prefix + "Login");
            for (const engine::automation::TextOffence& offence : engine::automation::findTextOffences())
                found.push_back("Login: " + offence.describe());
            return found;
        }
        storeAccount(values.language, 1);
        startSplash(SplashScene::LOAD_RESOURCE);
        EXPECT_TRUE(driver.waitScreen("Home")) << driver.failure();
        if (values.longest) {
            qozuser::UserData& user = *qozuser::UserData::shared();
            user.me->name = "Nguyễn Thị Phương Thảo " + std::string(200 - 23, 'W');
            user.me->coin = 9999999;
            user.coin = 9999999;
            user.level = 99;
            reopenHome();
        }
        const bool tour = std::string(values.plan) == "tour";
        std::set<std::string> seen;
        size_t judged = 0;
        std::string lastLine;
        client::Autoplay autoplay(tour ? client::tourPlan({}) : fromHome(values.plan),
                                  [&lastLine](const std::string& line) { lastLine = line; }, nullptr);
        autoplay.setSnapshotSink([&](const std::string& picture) {
            screenshot(prefix + picture);
            for (const engine::automation::TextOffence& offence : engine::automation::findTextOffences())
                found.push_back(picture + ": " + offence.describe());
        });
        autoplay.start();
        for (int frame = 0; frame < int(PLAY_SECONDS / FRAME) && autoplay.result() == client::Autoplay::Result::RUNNING;
             ++frame) {
            advance(FRAME);
            // A screen starts its music as it comes, during its transition: the music goes to the
            // screen shown next.
            const std::string now = engine::automation::screen::currentName();
            const std::vector<std::string> calls = recording->calls();
            for (; !now.empty() && heard < calls.size(); ++heard)
                if (calls[heard].rfind("music ", 0) == 0)
                    music[now].insert(calls[heard].substr(6, calls[heard].find(' ', 6) - 6));
            // A game is judged as it plays: the texts at rest, now and then.
            if (tour || frame % LOOK_EVERY_FRAMES != 0 || engine::Director::shared().isInTransition())
                continue;
            const std::string screen = engine::automation::screen::currentName();
            const auto report = engine::automation::judgeTexts(engine::automation::TextsJudged::AT_REST);
            judged += report.textsJudged;
            for (const auto& offence : report.offences) {
                const std::string line = screen + ": " + offence.describe();
                if (seen.insert(line).second) {
                    found.push_back(line);
                    screenshot(prefix + screen + "-" + std::to_string(found.size()));
                }
            }
        }
        EXPECT_EQ(autoplay.result(), client::Autoplay::Result::DONE) << "the plan did not finish: " << lastLine;
        if (tour && autoplay.result() == client::Autoplay::Result::DONE) {
            // The windows before a game: the day's mission and the practice fee.
            for (const char* button : {"account", "practice"}) {
                EXPECT_TRUE(driver.tap(button)) << driver.failure();
                EXPECT_TRUE(driver.waitShown("acceptbtn")) << driver.failure();
                advance(DIALOG_SETTLE_SECONDS);
                const std::string picture = std::string(button) == "account" ? "MissionDialog" : "PracticeFee";
                screenshot(prefix + picture);
                for (const engine::automation::TextOffence& offence : engine::automation::findTextOffences())
                    found.push_back(picture + ": " + offence.describe());
                EXPECT_TRUE(driver.tap("closebtn")) << driver.failure();
                EXPECT_TRUE(driver.waitGone("acceptbtn")) << driver.failure();
            }
            // A home warning (no coins for a duel), once it has risen: its box, its text, no sparks.
            qozuser::UserData::shared()->me->coin = 0;
            EXPECT_TRUE(driver.tap("challenge")) << driver.failure();
            EXPECT_TRUE(driver.waitShown("warntxt")) << driver.failure();
            advance(WARNING_RISE_SECONDS);
            screenshot(prefix + "Warning");
            for (const engine::automation::TextOffence& offence : engine::automation::findTextOffences())
                found.push_back("Warning: " + offence.describe());
        }
        // A game's look saw its texts (they were not all in motion).
        if (!tour) {
            EXPECT_GT(judged, 100u);
        }
        return found;
    }

    // The music each screen started while it was on.
    std::map<std::string, std::set<std::string>> music;

    // A game's plan after its login: the home screen is already on.
    static client::AutoplayPlan fromHome(const std::string& name) {
        const client::AutoplayPlan& whole = client::autoplayPlans().at(name);
        auto home = std::find_if(whole.begin(), whole.end(), [](const client::AutoplayStep& step) {
            return step.kind == client::AutoplayStep::Kind::AWAIT_SCREEN && step.screen == "Home";
        });
        return client::AutoplayPlan(home == whole.end() ? whole.begin() : home + 1, whole.end());
    }
};

TEST_P(TextFit, EveryTextFits) {
    const std::vector<std::string> offences = play(GetParam());
    // Each screen plays its own music (the sound files themselves: ShippedSoundsTest).
    const std::pair<const char*, const char*> tunes[] = {
        {"Home", global::MUSIC_HOME}, {"Finding", global::MUSIC_FINDING}, {"OnlinePlay", global::SOUND_PLAY},
        {"Practice", global::MUSIC_OFFLINE}};
    for (const auto& [screen, tune] : tunes)
        if (music.count(screen)) {
            EXPECT_EQ(music[screen].count(tune), 1u) << screen << " did not play " << tune;
        }
    if (std::string(GetParam().plan) != "login") {
        EXPECT_EQ(music.count("Home"), 1u) << "no music on the home screen";
    }
    std::string list;
    for (const std::string& line : offences)
        list += "  " + line + "\n";
    EXPECT_TRUE(offences.empty()) << caseName({GetParam(), 0}) << ": " << offences.size() << " texts do not fit:\n"
                                  << list;
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TextFit,
                         ::testing::Values(Case{1, false, "tour"}, Case{1, true, "tour"}, Case{2, false, "tour"},
                                           Case{2, true, "tour"}, Case{1, true, "practice"}, Case{2, true, "practice"},
                                           Case{1, false, "login"}, Case{2, false, "login"}),
                         caseName);

}  // namespace

// ---- the duel, its result and the mission, on the hand clock --------------------------------
// These screens follow the server's messages; here the messages are handed to the controller or
// the screen as the socket would, and the clock is the hand clock, so nothing waits in real time.

namespace {

struct Values {
    int language;
    bool longest;  // 200-character names, 9,999,999 coins, a long question, answers and chat
};

std::string valuesName(const ::testing::TestParamInfo<Values>& info) {
    return std::string(info.param.language == 1 ? "Vietnamese" : "English") +
           (info.param.longest ? "LongValues" : "ShortValues");
}

// The desktop window, as the other screen tests use it.
void useWindow() {
    engine::Director::shared().setFrameSize(engine::Size(338, 600));
    engine::Director::shared().setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
}

std::string longName(const std::string& start) { return start + std::string(200 - start.size(), 'W'); }

// What the server sends in each language, short and long.
struct Words {
    const char* question;
    const char* answer;
    const char* chat;
};
Words wordsOf(const Values& values) {
    if (!values.longest)
        return values.language == 1 ? Words{"Thủ đô của Pháp?", "Pa-ri", "Chào!"} : Words{"Capital of France?", "Paris", "Hi!"};
    return values.language == 1
               ? Words{"Con sông nào chảy qua nhiều quốc gia nhất trên đường từ Rừng Đen ở miền nam nước Đức đến tận Biển "
                       "Đen, qua mười quốc gia và bốn thủ đô?",
                       "Sông Đa-nuýp, qua mười quốc gia và bốn thủ đô châu Âu",
                       "Chúc bạn may mắn lần sau nhé, câu hỏi hôm nay khó thật đấy, hẹn gặp lại bạn ở trận đấu tiếp theo!"}
               : Words{"Which river flows through the most countries on its way from the Black Forest in southern "
                       "Germany all the way to the Black Sea, past four capitals?",
                       "The Danube, through ten countries and four capitals",
                       "Good luck next time, today's questions were really hard, see you again in the next duel!"};
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return std::min(a.getMaxX(), b.getMaxX()) > std::max(a.getMinX(), b.getMinX()) &&
           std::min(a.getMaxY(), b.getMaxY()) > std::max(a.getMinY(), b.getMinY());
}

// Screenshots and the checker's offences of the screen on display, one line each:
// "PICTURE: node \"text\": problem".
class Looks {
public:
    explicit Looks(const Values& values)
        : prefix(std::string("textfit-") + (values.language == 1 ? "vi-" : "en-") +
                 (values.longest ? "long-" : "short-")) {}

    void look(const std::string& picture) {
        engine::Image shot;
        engine::utils::renderFrame(shot);
        std::filesystem::create_directories(QV_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.saveToFile(std::string(QV_SCREENSHOT_DIR) + "/" + prefix + picture + ".png"));
        const auto report = engine::automation::judgeTexts(engine::automation::TextsJudged::AT_REST);
        judged += report.textsJudged;
        for (const auto& offence : report.offences)
            found.push_back(picture + ": " + offence.describe());
    }

    // `text` draws clear of each of `others` (a status line over the name labels).
    void apart(const std::string& picture, engine::Node* text, const std::vector<engine::ui::Text*>& others) {
        ASSERT_NE(text, nullptr);
        const engine::Rect ink = engine::automation::inkOfText(text);
        ASSERT_GT(ink.size.width, 0.f) << picture << ": nothing drawn";
        for (engine::ui::Text* other : others) {
            if (other == nullptr || !other->isVisible())
                continue;
            const engine::Rect theirs = engine::automation::inkOfText(other);
            if (theirs.size.width > 0 && overlap(ink, theirs))
                found.push_back(picture + ": " + text->getName() + " drawn over " + other->getName());
        }
    }

    void expectNone(const std::string& name) const {
        EXPECT_GT(judged, 0u);
        std::string list;
        for (const std::string& line : found)
            list += "  " + line + "\n";
        EXPECT_TRUE(found.empty()) << name << ": " << found.size() << " texts do not fit:\n" << list;
    }

private:
    std::string prefix;
    std::vector<std::string> found;
    size_t judged = 0;
};

class DuelTextFit : public dueltest::DuelTest, public ::testing::WithParamInterface<Values> {
protected:
    void SetUp() override {
        DuelTest::SetUp();
        useWindow();
        useTexts(GetParam().language);
        auto* user = qozuser::UserData::shared();
        user->loadEmoticons(engine::FileUtils::shared().getValueVectorFromFile(qozuser::UserData::EMOTICON_FILE));
        if (GetParam().longest) {
            user->me->name = longName("Nguyễn Thị Phương Thảo ");
            user->opponent->name = longName("Trần Văn Minh Khôi ");
            user->me->coin = user->coin = 9999999;
            user->opponent->coin = 9999999;
        }
    }

    static msocket::ChatResponse* chat(long from, const std::string& text) {
        auto* r = new msocket::ChatResponse();
        r->success = true;
        r->userId = from;
        r->text = text;
        return r;
    }
};

TEST_P(DuelTextFit, TheDuelScreenFits) {
    const Words words = wordsOf(GetParam());
    Looks looks(GetParam());
    auto* duel = ChanllengeController::create();
    show(duel);
    tick(17);
    auto deliver = [duel](msocket::IResponse* response) {
        duel->__receiveMsgResponse(response);
        response->release();
    };
    auto question = [&](int number, int right) {
        auto* r = new msocket::QuestionResponse();
        r->success = true;
        r->questionNumber = number;
        r->content = words.question;
        r->answers = {words.answer, words.answer, words.answer, words.answer};
        if (right >= 0) {
            r->resultCount = 2;
            r->rightAnswer = right;
            r->userIdA = dueltest::ME;
            r->choiceA = right;
            r->pointsA = GetParam().longest ? 200 : 10;
            r->userIdB = dueltest::OPPONENT;
            r->choiceB = (right + 1) % 4;
            r->pointsB = GetParam().longest ? 190 : 0;
        }
        return r;
    };
    deliver(question(1, -1));
    ASSERT_GE(ticksUntil([&] { return duel->getHandledState() == OnlineController::GameState::ANSWERING; }), 0);
    deliver(chat(dueltest::ME, words.chat));
    deliver(chat(dueltest::OPPONENT, words.chat));
    tick(5);
    looks.look("Duel");
    // The verdict with both scores.
    deliver(question(2, 0));
    tick(15);
    looks.look("DuelVerdict");
    looks.expectNone(valuesName({GetParam(), 0}));
}

TEST_P(DuelTextFit, TheDuelResultAndItsMessagesFit) {
    const Words words = wordsOf(GetParam());
    const bool longest = GetParam().longest;
    Looks looks(GetParam());
    auto* user = qozuser::UserData::shared();
    user->me->lastCoinChange = longest ? 9999999 : 50;
    user->opponent->lastCoinChange = longest ? -9999999 : -50;
    user->me->lastExpGained = longest ? 9999 : 12;
    user->me->lastPoints = longest ? 200 : 30;
    user->opponent->lastPoints = longest ? 190 : 10;
    engine::Scene* scene = OnlineResultScene::createScene();
    auto* result = static_cast<OnlineResultScene*>(scene->getChildren().front());
    engine::Director::shared().runWithScene(scene);
    auto deliver = [result](msocket::IResponse* response) {
        result->__receiveMsgResponse(response);
        response->release();
        tick();
    };
    tick(60);
    deliver(chat(dueltest::ME, words.chat));
    deliver(chat(dueltest::OPPONENT, words.chat));
    tick(5);
    looks.look("Result");
    const std::vector<engine::ui::Text*> names{result->getLeftPlayer()->nameLabel, result->getRightPlayer()->nameLabel};

    // The player asks for a rematch: the wait text; then the opponent wants one too.
    engine::automation::screen::tapCentre(result->getContinueButton());
    auto* mine = new msocket::ReadyResponse();
    mine->success = true;
    mine->userId = dueltest::ME;
    mine->ready = true;
    deliver(mine);
    tick(10);
    looks.look("ResultWaiting");
    looks.apart("ResultWaiting", result->getWaitText(), names);
    auto* theirs = new msocket::ReadyResponse();
    theirs->success = true;
    theirs->userId = dueltest::OPPONENT;
    theirs->ready = true;
    deliver(theirs);
    tick(10);
    looks.look("ResultRematch");
    looks.apart("ResultRematch", result->getStatusText(), names);
    // And then leaves.
    auto* gone = new msocket::ReadyResponse();
    gone->success = true;
    gone->userId = dueltest::OPPONENT;
    gone->ready = false;
    deliver(gone);
    tick(10);
    looks.look("ResultLeft");
    looks.apart("ResultLeft", result->getStatusText(), names);
    looks.expectNone(valuesName({GetParam(), 0}));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, DuelTextFit,
                         ::testing::Values(Values{1, false}, Values{1, true}, Values{2, false}, Values{2, true}),
                         valuesName);

// The day's mission on the offline play screen: the server's questions, the end with the
// reward, and the result dialog.
class MissionTextFit : public ::testing::TestWithParam<Values> {
protected:
    void SetUp() override {
        writable = dueltest::startOfflineHeadlessScreen(logLines, "missionfit");
        useWindow();
        auto* user = qozuser::UserData::shared();
        user->me->id = dueltest::ME;
        user->me->name = GetParam().longest ? longName("Nguyễn Thị Phương Thảo ") : "Me";
        user->me->coin = user->coin = GetParam().longest ? 9999999 : 500;
        user->gameId = dueltest::GAME;
        user->langId = GetParam().language;
        PurgeLocalizedStringCache();
        *user->mission = MissionInfo();
        user->mission->available = true;
        user->mission->timeLimit = 60;
        user->mission->target = GetParam().longest ? 99 : 2;
        user->mission->rewardCoin = GetParam().longest ? 9999999 : 2000;
        user->mission->feeCoin = 500;
        IController::setRequestSender([](msocket::IRequest* request) { delete request; });
    }

    void TearDown() override {
        engine::InputDispatcher::shared().reset();
        engine::Director::shared().reset();
        IController::setRequestSender({});
        engine::setLogSink({});
        engine::setLogToStderr(true);
        std::filesystem::remove_all(writable);
    }

    std::vector<std::string> logLines;
    std::filesystem::path writable;
};

void frames(int count) {
    for (int i = 0; i < count; ++i)
        engine::Director::shared().mainLoop(0.1f);
}

TEST_P(MissionTextFit, TheMissionAndItsResultFit) {
    const Words words = wordsOf(GetParam());
    Looks looks(GetParam());
    auto* mission = MissionController::create();
    engine::Scene* scene = OfflinePlayScene::createScene(mission, "Mission");
    auto* screen = static_cast<OfflinePlayScene*>(scene->getChildren().front());
    engine::Director::shared().runWithScene(scene);
    auto tickUntil = [screen](OfflinePlayScene::GameState state) {
        for (int i = 0; i < 300 && screen->getGameState() != state; ++i)
            frames(1);
        return screen->getGameState() == state;
    };
    auto deliver = [mission](msocket::IResponse* response) {
        mission->__receiveResponse(response);
        response->release();
    };
    ASSERT_TRUE(tickUntil(OfflinePlayScene::STARTED));
    auto* question = new msocket::QuestionResponse();
    question->msgId = msocket::QuestionResponse::CODE;
    question->success = true;
    question->questionNumber = 1;
    question->content = words.question;
    question->answers = {words.answer, std::string(words.answer) + " ", words.answer + std::string("  "), "B"};
    deliver(question);
    ASSERT_TRUE(tickUntil(OfflinePlayScene::COMPLETE_SHOW_QUESTION));
    frames(10);
    looks.look("Mission");
    auto* end = new msocket::MissionEndResponse();
    end->msgId = msocket::MissionEndResponse::CODE;
    end->success = true;
    end->endKind = 1;
    end->won = true;
    end->rightAnswer = 0;
    deliver(end);
    ASSERT_TRUE(tickUntil(OfflinePlayScene::GAME_OVERED));
    frames(40);
    looks.look("MissionResult");
    looks.expectNone(valuesName({GetParam(), 0}));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, MissionTextFit,
                         ::testing::Values(Values{1, false}, Values{1, true}, Values{2, false}, Values{2, true}),
                         valuesName);

}  // namespace
