// Every text on every screen, window and guide step fits: the autoplay's tour (the home guide,
// the guide dialog, the matchmaking, duel and practice guides, the leaderboards, the shop, the
// profile, the avatars, the settings, the languages, the information and the news page) runs in
// Vietnamese and in English, once with the values a new player has and once with the longest a
// player can have (a 200-character name, 9,999,999 coins), and at each picture of the tour every
// text must stay inside its box and the window, be drawn whole and not be covered by an icon.
// The first start's login screen is judged once its buttons are in. A practice game is played to
// its result the same way, its texts looked at twice a second while at rest (the duel and the
// mission run on the server's clock; the picture book shows them). The offenders are listed by
// picture or screen, node and language (the test's name).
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
