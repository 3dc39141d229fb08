// The home menu's windows against the real server: the leaderboards after real duels (coins won
// today, duels this week, a full board of long names), the profile's wins and losses, the avatar
// change, the log-out, the settings across a restart (and a damaged settings file), the language
// change and back, the developer information with the host's version, and the web page dialog.
// Duels are played by protocol clients on a server set to one short question per duel.
#include "ScreenTestFixture.h"

#include <csignal>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "DesktopHost.h"
#include "data/DataBaseHelper.h"
#include "data/LanguagePack.h"
#include "data/LocalizedString.h"
#include "data/PlayerData.h"
#include "data/QuestionData.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "base/widget/TextFormat.h"
#include "engine/input/InputDispatcher.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/RecordingWebViewImpl.h"
#include "engine/ui/Text.h"
#include "engine/ui/WebView.h"
#include "msocket/MessageText.h"
#include "scenes/AvatarDialog.h"
#include "scenes/BaseScene.h"
#include "base/widget/LoadingDialog.h"
#include "plugins/SocialPlugin.h"
#include "scenes/HomeScene.h"
#include "scenes/LanguageDialog.h"
#include "scenes/ProfileDialog.h"
#include "scenes/WebviewDialog.h"
#include "scenes/RankingScene.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"
#include "server/tools/ProtocolClient.h"

using namespace screentest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace screen = engine::automation::screen;

namespace {

// One player's side of a finished duel, as the server reported it.
struct DuelOutcome {
    // Stays 0 until the login succeeds; the duel's end is matched against this id to find the
    // player's own record.
    long playerId = 0;
    // Signed: above zero for a win, below for a loss. Zero is a draw, but also the default when
    // the duel never finished, so check `ended` first.
    long coinChange = 0;
    // Set only once the end message (1114) has been read. Every early return leaves it false, so
    // this is how a caller tells a failed connection, login or match from a real draw.
    bool ended = false;
};

// Logs in (a device account when `name` is empty, else a social one with that name), asks for
// a match, plays every question with the same answer and returns the duel's end for this
// player. Runs on its own thread; two of them at once make a duel.
DuelOutcome playOneDuel(int port, const std::string& account, const std::string& name, int answer) {
    // Failures are returned, not asserted: whatever was filled in so far goes back with `ended`
    // still false, and the calling test does the asserting on its own thread.
    DuelOutcome outcome;
    server::ProtocolClient client;
    if (!client.connect("127.0.0.1", port))
        return outcome;
    client.send(server::ProtocolClient::login(account, name, 2));
    auto login = client.waitFor(100001, 10s);
    if (!login || !login->success())
        return outcome;
    outcome.playerId = msocket::toLong(login->fields()[0]);
    client.send(server::ProtocolClient::request(300003));
    // A match needs a second player, who is logging in on another thread at the same time, so this
    // wait is longer than the one for the login.
    auto found = client.waitFor(300003, 20s);
    if (!found || !found->success())
        return outcome;
    // The game id goes back to the server with each later request of this duel.
    const std::string gameId = found->fields(0)[0];
    client.send(server::ProtocolClient::request(1108, {gameId}));
    for (;;) {
        // The 20 seconds apply to each message and not to the whole duel. A message of another
        // code is skipped and the wait starts afresh.
        auto message = client.next(20s);
        if (!message)
            return outcome;
        // The question is in the second section of the message. Its first field is sent back after
        // the game id and the answer, so that the server can tell which question is being
        // answered.
        if (message->code == 60) {
            const std::vector<std::string> question = message->fields(1);
            if (!question.empty())
                client.send(server::ProtocolClient::request(62, {gameId, std::to_string(answer), question[0]}));
        } else if (message->code == 1114) {
            // The second section holds one record per player, the player's id first and the coin
            // change next. Both sides of the duel are listed, so the record with this player's id
            // has to be picked out.
            for (const std::string& record : msocket::split(message->sections().at(1), msocket::SEP_RECORD)) {
                const auto fields = msocket::split(record, msocket::SEP_FIELD);
                if (!fields.empty() && msocket::toLong(fields[0]) == outcome.playerId)
                    outcome.coinChange = msocket::toLong(fields[1]);
            }
            // The duel counts as finished even if no record carried the player's id; the coin
            // change is then still 0.
            outcome.ended = true;
            return outcome;
        }
    }
}

// One entry of the list given to playDuels. The account decides who the player is on the server,
// so two seats may share a name but not an account.
struct Seat {
    std::string account;
    std::string name;  // empty: a device account
};

// Plays one duel for each pair of seats, all at once; the outcomes in seat order.
std::vector<DuelOutcome> playDuels(int port, const std::vector<Seat>& seats) {
    // Sized before a thread starts and never resized after, so each thread writes its own element
    // and no lock is needed.
    std::vector<DuelOutcome> outcomes(seats.size());
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run; the rest
    // may be captured by reference since all threads are joined before the function returns. The
    // answer is i % 4 + 1, so seats 0 to 3 give 1, 2, 3 and 4 and seat 4 gives 1 again:
    // neighbouring seats never answer alike.
    for (size_t i = 0; i < seats.size(); ++i)
        threads.emplace_back(
            [&, i] { outcomes[i] = playOneDuel(port, seats[i].account, seats[i].name, int(i % 4) + 1); });
    // Waits for the slowest duel. The outcomes may be read only after the last join, and a
    // std::thread destroyed without one would end the process.
    for (std::thread& thread : threads)
        thread.join();
    return outcomes;
}

// Looks the key up in the language installed at the moment of the call. A text needed after a
// language change has to be saved before it, as the language tests do.
std::string text(const char* key) {
    return LocalizedString(key);
}

// The shared steps of the menu tests. A test that needs duels plays them first through playDuels,
// then calls reachHome, and then openDialog or openRanking, which both need a running screen. The
// helpers that use ASSERT_ macros must stay void, because a failing one does a plain return.
class MenuScreens : public ScreenTest {
protected:
    // Every test gets a server of its own with an empty board, set to one short question per
    // duel with no waiting around it, so that a duel takes well under a second.
    void SetUp() override {
        // The server takes these from the environment it is started with, so they have to be set
        // before start() and have no effect on one that is already running.
        static const std::pair<const char*, const char*> quick[] = {{"QUORVANTA_DUEL_QUESTIONS", "1"},
                                                                    {"QUORVANTA_QUESTION_LEAD_MS", "0"},
                                                                    {"QUORVANTA_RESULT_DISPLAY_MS", "0"},
                                                                    {"QUORVANTA_MIN_ANSWER_MS", "0"},
                                                                    {"QUORVANTA_QUESTION_SECONDS", "2"},
                                                                    // named rivals log in as social accounts
                                                                    {"QUORVANTA_UNCHECKED_SOCIAL_LOGINS", "1"}};
        // Static, so it counts over all the tests of the process: the first gets the folder
        // server-1, the next server-2. Sharing a folder would bring one test's players and duels
        // onto another's board.
        static int round = 0;
        for (const auto& [name, value] : quick)
            setenv(name, value, 1);
        // The server object outlives a single test, so the one of the test before is stopped
        // before the new one starts.
        server().stop();
        const bool started = server().start(scratch() / ("server-" + std::to_string(++round)), contentDir());
        // Cleared before the result is asserted: a failed ASSERT leaves SetUp at once and would
        // leave the quick settings in the environment for whatever runs next.
        for (const auto& [name, value] : quick)
            unsetenv(name);
        ASSERT_TRUE(started) << server().error();
        // Runs last, with the new server already up; when the start failed, the ASSERT above has
        // returned and this is not reached.
        ScreenTest::SetUp();
    }

    // The content tree the server serves; empty: the built one.
    virtual fs::path contentDir() { return {}; }

    void TearDown() override {
        // The web view factory is static and so outlives the test that replaced it. GoogleTest
        // calls TearDown after a failed assertion too, which is why it is put back here and not at
        // the end of that test.
        engine::ui::WebView::setImplFactory(engine::ui::WebView::defaultImplFactory());
        // The vibrator set by the switches test holds a reference to a vector local to that test,
        // which is gone by now. It must be dropped before anything can call it again.
        SoundHelper::setVibrator({});
        ScreenTest::TearDown();
    }

    // A device player of this test's device, logged in through the start screen, on the home
    // screen, in the given language.
    void reachHome(int language) {
        // The order matters: the language files and the stored account have to be in place when
        // the splash screen starts, because it is what turns them into a login and moves on to the
        // home screen.
        installLanguage(language);
        storeAccount(language, qozuser::PlayerData::LOGIN_DEVICE);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    }

    // Opens a dialog the way the home screen's button does: by name, on its dialog layer.
    void openDialog(const char* name) {
        BaseScene* home = runningScreen<BaseScene>();
        ASSERT_NE(home, nullptr);
        DialogArguments arguments;
        // The dialog is told which screen it belongs to. The test of the statistics' timing passes
        // no owner.
        arguments.owner = home;
        BaseDialog* dialog = ScreenRouter::shared().createDialog(name, arguments);
        ASSERT_NE(dialog, nullptr) << name;
        dialog->show(home->getDialogLayer());
        advance(0.6f);  // the entry animation
    }

    void openRanking() {
        // The slide takes 0.3 seconds, so the new screen is waited for before its board is looked
        // at.
        ASSERT_TRUE(ScreenRouter::shared().go(screens::RANKING, ScreenTransition::SLIDE_FROM_RIGHT, 0.3f));
        ASSERT_TRUE(driver.waitScreen("Ranking")) << driver.failure();
        waitBoard();
    }

    // Until a board (or its empty or no-reply text) is shown: not merely not loading, which is
    // also the state before the screen's first request has gone out.
    void waitBoard() {
        // Another screen still running counts as not ready yet. Text_3 carries both the empty and
        // the no-reply message, so this wait also ends when the request failed; a caller that
        // needs rows has to check for them itself.
        ASSERT_TRUE(driver.waitUntil("the board", [] {
            auto* ranking = runningScreen<RankingScene>();
            return ranking != nullptr && !ranking->isLoading() &&
                   (screen::isShown(ranking->getRankList()) || screen::isShown(screen::find("Text_3")));
        })) << driver.failure();
    }

    // Null while another screen is running, so callers check it before they read rows.
    static engine::ui::ListView* board() {
        auto* ranking = runningScreen<RankingScene>();
        return ranking != nullptr ? ranking->getRankList() : nullptr;
    }

    int port() const { return server().gamePort(); }
};

}  // namespace

// ---- leaderboards -----------------------------------------------------------------------------

class RankingInLanguage : public MenuScreens, public ::testing::WithParamInterface<int> {};

// The duel is played over the protocol with this device's own account before the app signs in with
// it. Entry 0 of every pair is therefore the player on the screen and entry 1 the rival.
TEST_P(RankingInLanguage, TheTabsShowTheCoinsWonTodayAndTheDuelsOfTheWeekAsTheServerCountsThem) {
    const int language = GetParam();
    const std::vector<DuelOutcome> duel = playDuels(port(), {{deviceId(), ""}, {deviceId() + "-rival", "Rival Ray"}});
    ASSERT_TRUE(duel[0].ended && duel[1].ended);
    reachHome(language);
    openRanking();

    engine::ui::ListView* rows = board();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->getItems().size(), 2u);
    EXPECT_EQ(textOf("Text_6"), text("RANKING_LABEL_CASH"));
    EXPECT_EQ(textOf("Text_2"), text("RANKING_LABEL_NAME"));
    // Coins won today: the winner's gain; a loss or a draw wins nothing.
    const long won[2] = {std::max(0L, duel[0].coinChange), std::max(0L, duel[1].coinChange)};
    // The server's order: coins won, then the older account first.
    const int first = won[1] > won[0] || (won[1] == won[0] && duel[1].playerId < duel[0].playerId) ? 1 : 0;
    // If entry 0 lost and entry 1 gained 100, `won` is {0, 100}, `first` is 1, and rank_1 shows
    // 100 and rank_2 shows 0. After a draw both are 0 and the lower player id stands first.
    EXPECT_EQ(textOf("rank_1/Text_4"), textformat::coins(won[first]));
    EXPECT_EQ(textOf("rank_2/Text_4"), textformat::coins(won[1 - first]));
    EXPECT_EQ(textOf("rank_1/Text_3"), "1");
    // Panel_4 is the signed-in player's own row under the list, so its coins come from entry 0
    // whichever place that entry took.
    EXPECT_EQ(textOf("Panel_4/Text_11"), textformat::coins(won[0]));
    EXPECT_EQ(textOf("Panel_4/Text_10"), "1");
    EXPECT_EQ(textOf("Panel_4/Text_7"), first == 0 ? "1" : "2");
    EXPECT_TRUE(screen::find("rank_2/Sprite_1") != nullptr);  // two podium rows, no numbered row
    screenshot("ranking-today-" + std::to_string(language));

    ASSERT_TRUE(driver.tap("Button_2")) << driver.failure();
    // While the week is asked for, a tap on the other tab changes nothing.
    ASSERT_TRUE(driver.tap("Button_1")) << driver.failure();
    // The heading already names the week although the reply has not been waited for: it changes on
    // the tap, and the tap on the other tab has not turned it back.
    EXPECT_EQ(textOf("Text_6"), text("RANKING_LABEL_COMPLETE"));
    waitBoard();
    // Checked again after the reply, so the ignored tap was not merely put off until the loading
    // ended.
    EXPECT_EQ(textOf("Text_6"), text("RANKING_LABEL_COMPLETE"));
    auto* weekTab = dynamic_cast<engine::ui::Button*>(screen::find("Button_2"));
    auto* todayTab = dynamic_cast<engine::ui::Button*>(screen::find("Button_1"));
    ASSERT_TRUE(weekTab != nullptr && todayTab != nullptr);
    EXPECT_EQ(weekTab->getNormalFile(), RankingScene::TAB_SELECTED);
    EXPECT_EQ(todayTab->getNormalFile(), RankingScene::TAB_NORMAL);
    // The two tabs share the width of the screen equally, whichever of the two pictures each one
    // shows at the moment.
    const float half = engine::Director::shared().getVisibleSize().width / 2;
    EXPECT_FLOAT_EQ(weekTab->getContentSize().width, half);
    EXPECT_FLOAT_EQ(todayTab->getContentSize().width, half);
    // Duels this week: one each, the same number as the games column.
    EXPECT_EQ(textOf("rank_1/Text_4"), "1");
    EXPECT_EQ(textOf("rank_2/Text_4"), "1");
    EXPECT_EQ(textOf("Panel_4/Text_11"), "1");
    screenshot("ranking-week-" + std::to_string(language));

    ASSERT_TRUE(driver.tap("Button_5")) << driver.failure();
    EXPECT_TRUE(driver.waitScreen("Home")) << driver.failure();
}

// Language 1 is Vietnamese and 2 is English. Expected texts are looked up by key at run time, so
// the same test body serves both.
INSTANTIATE_TEST_SUITE_P(BothLanguages, RankingInLanguage, ::testing::Values(1, 2));

// The board is empty without any preparation, because SetUp started a server of its own and no
// duel was played on it. A player without a place gets a dash for the rank and 0 for the coins.
TEST_F(MenuScreens, AnEmptyBoardSaysSoAndStillFillsThePlayersOwnRow) {
    reachHome(2);
    openRanking();
    EXPECT_TRUE(screen::isShown(screen::find("Text_3")));
    EXPECT_EQ(textOf("Text_3"), text("RANKING_LABEL_EMPTY"));
    EXPECT_FALSE(screen::isShown(screen::find("ListView_2")));
    EXPECT_EQ(textOf("Panel_4/Text_7"), "-");
    EXPECT_EQ(textOf("Panel_4/Text_11"), "0");
    EXPECT_EQ(textOf("Panel_4/Text_8"), qozuser::UserData::shared()->me->name);
    screenshot("ranking-empty");
}

// A reply that never comes (the server stopped, its connection still open): after the coin
// shop's response time the spinner goes, the screen says so, and a tab asks again.
TEST_F(MenuScreens, ALeaderboardReplyThatNeverComesIsSaidAndATabAsksAgain) {
    reachHome(2);
    openRanking();
    // kill() with 0 signals the whole process group of the caller, the test itself included, and a
    // negative number signals other groups. The pid must be above zero before it is used.
    ASSERT_GT(server().pid(), 0);
    // SIGSTOP freezes the process without closing its sockets, so the client sees no disconnect
    // and only its own time limit can end the wait.
    ASSERT_EQ(::kill(server().pid(), SIGSTOP), 0);
    ASSERT_TRUE(driver.tap("Button_2")) << driver.failure();
    auto* ranking = runningScreen<RankingScene>();
    ASSERT_NE(ranking, nullptr);
    EXPECT_TRUE(ranking->isLoading());
    // The two steps bracket the limit: half a second before it the spinner must still turn, and
    // after one more second, half a second past the limit, it must be gone.
    advance(LoadingDialog::RESPONSE_TIME_LIMIT - 0.5f);
    EXPECT_TRUE(ranking->isLoading()) << "still within the response time";
    advance(1.f);
    // Kept in a variable and judged only after SIGCONT. An assertion that left the test here would
    // leave the server frozen for the tear-down and the next test.
    const bool overdue = !ranking->isLoading() && screen::isShown(screen::find("Text_3")) &&
                         textOf("Text_3") == text("RANKING_LABEL_NO_REPLY");
    screenshot("ranking-no-reply");
    ASSERT_EQ(::kill(server().pid(), SIGCONT), 0);
    EXPECT_TRUE(overdue) << textOf("Text_3");
    ASSERT_TRUE(driver.tap("Button_1")) << "the tabs take taps again: " << driver.failure();
    waitBoard();
    // Only the no-reply text is ruled out, as what the board holds now is not the point of this
    // test.
    EXPECT_NE(textOf("Text_3"), text("RANKING_LABEL_NO_REPLY"));
}

TEST_F(MenuScreens, AFullBoardOfLongAndEmojiNamesListsFiftyRowsAndScrollsToTheLast) {
    // 52 seats make 26 duels, two players more than the board shows, so the cut at fifty is really
    // exercised.
    std::vector<Seat> seats;
    const std::string longName = "Bartholomew Maximilian Featherstonehaugh";  // 40 characters
    for (int i = 0; i < 52; ++i) {
        // The names take turns by i % 3: seat 0 gets the long name, 1 the one with an emoji, 2 the
        // one with Vietnamese letters, and 3 the long name again. Players with the same name stay
        // apart through their accounts, which carry the seat number.
        std::string name = i % 3 == 0   ? longName
                           : i % 3 == 1 ? "Lan \xF0\x9F\x98\x80 " + std::to_string(i)
                                        : "Mỹ Linh " + std::to_string(i);
        seats.push_back({deviceId() + "-p" + std::to_string(i), name});
    }
    const std::vector<DuelOutcome> outcomes = playDuels(port(), seats);
    for (const DuelOutcome& outcome : outcomes)
        ASSERT_TRUE(outcome.ended);
    reachHome(2);
    openRanking();
    // On the week's board every seat has the same count, one duel. Ties decide the order, so the
    // test does not expect a certain name in a certain row.
    ASSERT_TRUE(driver.tap("Button_2")) << driver.failure();
    waitBoard();

    engine::ui::ListView* rows = board();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->getItems().size(), 50u);  // the server's top fifty
    // The first three rows carry a podium picture and the numbers begin with the fourth, which is
    // why rank_4 has a Text_9 but no Sprite_1.
    EXPECT_EQ(textOf("rank_4/Text_9"), "4");
    EXPECT_EQ(textOf("rank_50/Text_9"), "50");
    EXPECT_EQ(screen::find("rank_4/Sprite_1"), nullptr);
    // The order of the names is not known in advance, so the exact check applies only to rows that
    // happen to hold the long name. It is cut after its first word: 40 bytes become 11 for the
    // word and 3 for the ellipsis in UTF-8.
    for (const std::string row : {"rank_1", "rank_17", "rank_50"}) {
        const std::string name = textOf(row + "/Text_1");
        EXPECT_LE(name.size(), longName.size()) << name;
        if (name.rfind("Bartholomew", 0) == 0) {
            EXPECT_EQ(name, "Bartholomew\u2026");
        }
    }
    screenshot("ranking-full-top");
    // The last row exists from the start but lies outside the visible part of the list, so it
    // counts as shown only after the jump and a few frames.
    rows->jumpToBottom();
    advance(0.2f);
    EXPECT_TRUE(screen::isShown(screen::find("rank_50")));
    screenshot("ranking-full-bottom");
}

// ---- profile, avatar, log-out -----------------------------------------------------------------

class ProfileInLanguage : public MenuScreens, public ::testing::WithParamInterface<int> {};

TEST_P(ProfileInLanguage, TheDuelRowShowsTheServersWinsAndLossesAndTheAvatarChangeIsKept) {
    const int language = GetParam();
    int wins = 0, losses = 0;
    // The duels run one after the other because the same two accounts play each of them. A draw
    // adds to neither count: changes of 100, 0 and -100 give one win and one loss, not three
    // results.
    for (int duel = 0; duel < 3; ++duel) {
        const auto outcome = playDuels(port(), {{deviceId(), ""}, {deviceId() + "-rival", "Rival Ray"}});
        ASSERT_TRUE(outcome[0].ended);
        if (outcome[0].coinChange > 0)
            ++wins;
        if (outcome[0].coinChange < 0)
            ++losses;
    }
    reachHome(language);
    openDialog(dialogs::PROFILE);
    ASSERT_TRUE(driver.waitShown("stat_3")) << driver.failure();
    EXPECT_EQ(textOf("stat_3/bettxt"), text("PROFILE_LABEL_TYPE_CHALLENGE"));
    EXPECT_EQ(textOf("stat_3/wintxt"), std::to_string(wins));
    EXPECT_EQ(textOf("stat_3/losetxt"), std::to_string(losses));
    // The expected rate comes from the dialog's own function, so this checks which wins and losses
    // were fed into it and not the formula.
    EXPECT_EQ(textOf("stat_3/ratetxt"), ProfileDialog::winRate(wins, losses));
    // No duel stands behind this row, so the rate has to come out as 0% without dividing by the
    // number of duels.
    EXPECT_EQ(textOf("stat_1/wintxt"), "0");
    EXPECT_EQ(textOf("stat_1/ratetxt"), "0%");
    EXPECT_EQ(textOf("titletxt"), text("PROFILE_LABEL_TITLE_DIALOG"));
    screenshot("profile-" + std::to_string(language));

    ASSERT_TRUE(driver.tap("changeavatar")) << driver.failure();
    // Twelve is the last avatar button, so once it is shown the whole set has been built. Its
    // going away later marks the dialog as closed.
    ASSERT_TRUE(driver.waitShown("dialogLayer/Button_12")) << driver.failure();
    advance(0.6f);
    screenshot("avatar-" + std::to_string(language));
    qozuser::PlayerData* me = qozuser::UserData::shared()->me;
    const int current = std::atoi(me->avatar.c_str());
    // Always another avatar within 1 to 12: 5 gives 6, and 12 wraps round to 1. If the stored
    // avatar were not a number, atoi would give 0 and the search for Button_0 would stop the test
    // just below.
    const int next = current % 12 + 1;
    auto* currentButton = dynamic_cast<engine::ui::Button*>(screen::find("dialogLayer/Button_" + std::to_string(current)));
    ASSERT_NE(currentButton, nullptr);
    EXPECT_FALSE(currentButton->isEnabled());
    ASSERT_TRUE(driver.tap("dialogLayer/Button_" + std::to_string(next))) << driver.failure();
    ASSERT_TRUE(driver.waitGone("dialogLayer/Button_12")) << driver.failure();
    // The player's data in memory already has the new avatar when the dialog has closed; the login
    // that follows checks the server's side on its own.
    EXPECT_EQ(me->avatar, std::to_string(next));
    // The server keeps it: a new login reports the new avatar.
    server::ProtocolClient check;
    // A separate connection is used because the app's own copy would show the new number even if
    // the server had not stored it. Field 5 of the login reply is the avatar.
    ASSERT_TRUE(check.connect("127.0.0.1", port()));
    check.send(server::ProtocolClient::login(deviceId(), "", language));
    auto login = check.waitFor(100001, 10s);
    ASSERT_TRUE(login && login->success());
    EXPECT_EQ(login->fields()[5], std::to_string(next));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ProfileInLanguage, ::testing::Values(1, 2));

TEST_F(MenuScreens, TheStatisticsAreAskedForOnlyAfterTheDialogHasSettled) {
    reachHome(2);
    BaseScene* home = runningScreen<BaseScene>();
    ASSERT_NE(home, nullptr);
    BaseDialog* dialog = ScreenRouter::shared().createDialog(dialogs::PROFILE, {});
    ASSERT_NE(dialog, nullptr);
    dialog->show(home->getDialogLayer());
    // Long enough for a request sent on opening to have shown up, yet shorter than the time the
    // dialog takes to settle. The same row must then arrive by itself, which proves that the
    // request was late and not lost.
    advance(0.35f);
    EXPECT_EQ(screen::find("stat_3"), nullptr);  // nothing sent yet
    EXPECT_TRUE(driver.waitShown("stat_3")) << driver.failure();
}

TEST_F(MenuScreens, ASocialAccountHasNoAvatarChoiceAndNoAvatarOfItsOwnIsDisabled) {
    reachHome(2);
    qozuser::PlayerData* me = qozuser::UserData::shared()->me;
    // Only the app's copy is changed, and before the dialog opens; the server still knows a device
    // account. This spares the test a social sign-in.
    me->loginType = qozuser::PlayerData::LOGIN_SOCIAL;
    me->avatar = "100004567890123";  // a social-network id
    openDialog(dialogs::PROFILE);
    EXPECT_FALSE(screen::isShown(screen::find("changeavatar")));
    // Created directly, since the profile hides the button that would open it. The long id matches
    // none of the avatar numbers, so no button may be disabled as the current one.
    AvatarDialog* avatars = AvatarDialog::create();
    ASSERT_NE(avatars, nullptr);
    avatars->show(runningScreen<BaseScene>()->getDialogLayer());
    advance(0.6f);
    for (int i = 1; i <= AvatarDialog::AVATARS; ++i) {
        auto* button = dynamic_cast<engine::ui::Button*>(screen::find("avatars/Button_" + std::to_string(i)));
        ASSERT_NE(button, nullptr) << i;
        EXPECT_TRUE(button->isEnabled()) << i;
    }
}

TEST_F(MenuScreens, AFailedStatisticsReplyLeavesTheTableEmptyAndSaysWhy) {
    reachHome(2);
    // The server knows no such player and refuses the statistics.
    qozuser::UserData::shared()->me->id = 987654321;
    openDialog(dialogs::PROFILE);
    ASSERT_TRUE(driver.waitShown("statustxt")) << driver.failure();
    EXPECT_EQ(textOf("statustxt"), text("PROFILE_LABEL_NO_STATISTICS"));
    EXPECT_EQ(screen::find("stat_3"), nullptr);
}

TEST_F(MenuScreens, LoggingOutReturnsToTheLoginButtonsAndForgetsTheAccount) {
    reachHome(2);
    openDialog(dialogs::PROFILE);
    ASSERT_TRUE(driver.tap("loginbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitScreen("Splash")) << driver.failure();
    auto* splash = SplashScene::running();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->getStartMode(), SplashScene::LOGIN);
    // The default of -1 keeps a missing key apart from a stored 0: the log-out has to write the 0,
    // not just lose the entry.
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("last_login", -1), 0);
    EXPECT_TRUE(driver.waitShown("Button_2")) << driver.failure();
}

// ---- settings and language --------------------------------------------------------------------

TEST_F(MenuScreens, SwitchesAreKeptAcrossARestartAndVibrationOnlyBuzzesWhenTurnedOn) {
    std::vector<int> buzzes;
    // Records the length of each buzz instead of passing it to a device. The vector is captured by
    // reference, so TearDown has to remove this function after the test.
    SoundHelper::setVibrator([&buzzes](int milliseconds) { buzzes.push_back(milliseconds); });
    reachHome(2);
    openDialog(dialogs::SETTING);
    // Gives a readable placeholder when the button is missing, so the comparison fails with a
    // message instead of going through a null pointer.
    auto picture = [](const char* path) {
        auto* button = dynamic_cast<engine::ui::Button*>(screen::find(path));
        return button != nullptr ? button->getNormalFile() : std::string("<none>");
    };
    // Never written: on.
    EXPECT_EQ(picture("dialogLayer/Button_2"), "btn_on.png");
    EXPECT_EQ(picture("dialogLayer/Button_4"), "btn_on.png");
    auto* languageButton = dynamic_cast<engine::ui::Button*>(screen::find("langbtn"));
    ASSERT_NE(languageButton, nullptr);
    EXPECT_EQ(languageButton->getTitleText(), "English");
    screenshot("setting-2");
    // Button_2 switches the music, Button_3 the sound effects and Button_4 the vibration, as the
    // stored keys read further down show. Button_3 is left alone to prove that the switches do not
    // affect each other.
    ASSERT_TRUE(driver.tap("dialogLayer/Button_2")) << driver.failure();
    ASSERT_TRUE(driver.tap("dialogLayer/Button_4")) << driver.failure();
    EXPECT_EQ(picture("dialogLayer/Button_2"), "btn_off.png");
    EXPECT_EQ(picture("dialogLayer/Button_4"), "btn_off.png");
    EXPECT_TRUE(buzzes.empty());
    SoundHelper::shared()->vibrateSmall();
    EXPECT_TRUE(buzzes.empty());  // switched off: nothing later either
    ASSERT_TRUE(driver.tap("dialogLayer/Button_4")) << driver.failure();
    // Exactly one entry of 50 milliseconds: turning vibration on buzzes once as a sample, while
    // turning it off and the call made while it was off added nothing.
    EXPECT_EQ(buzzes, std::vector<int>{50});
    // Switched off again so that the reload has a stored value to find; left on, it could not be
    // told from a key that was never written.
    ASSERT_TRUE(driver.tap("dialogLayer/Button_4")) << driver.failure();

    // A restart reads the file again.
    engine::UserDefault::shared().reload();
    auto& store = engine::UserDefault::shared();
    // The default passed is true, so a false here can only come from the file. For the untouched
    // sound effects true is the expected answer whether the key was written or not.
    EXPECT_FALSE(store.getBoolForKey("music_enable", true));
    EXPECT_FALSE(store.getBoolForKey("vibrate_enable", true));
    EXPECT_TRUE(store.getBoolForKey("sfx_enable", true));
    openDialog(dialogs::SETTING);
    EXPECT_EQ(picture("dialogLayer/Button_2"), "btn_off.png");
    EXPECT_EQ(picture("dialogLayer/Button_3"), "btn_on.png");
}

TEST_F(MenuScreens, ADamagedSettingsFileShowsEverySwitchOn) {
    reachHome(2);
    // Settings still waiting in memory are written out first, so that they do not land on top of
    // the damaged text afterwards.
    engine::UserDefault::shared().flush();
    {
        // The inner block closes the stream, which puts the text on disk before the settings are
        // read again.
        std::ofstream damaged(writable / "UserDefault.xml", std::ios::trunc);
        // The text breaks off in the middle of a value, so the file is neither empty nor complete
        // and the reader has to give up on it.
        damaged << "<?xml version=\"1.0\"?><plist><dict><key>music_enable</key><fal";
    }
    engine::UserDefault::shared().reload();
    openDialog(dialogs::SETTING);
    for (const char* path : {"dialogLayer/Button_2", "dialogLayer/Button_3", "dialogLayer/Button_4"}) {
        auto* button = dynamic_cast<engine::ui::Button*>(screen::find(path));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getNormalFile(), "btn_on.png") << path;
    }
    // The damage must not last: one tap has to write a file that can be read again, and the false
    // read back with a default of true shows that it did.
    ASSERT_TRUE(driver.tap("dialogLayer/Button_3")) << driver.failure();
    engine::UserDefault::shared().reload();
    EXPECT_FALSE(engine::UserDefault::shared().getBoolForKey("sfx_enable", true));
}

TEST_F(MenuScreens, TheLanguageListClosesOnABackgroundTapAndKeepsTheCurrentLanguageUnselectable) {
    reachHome(2);
    openDialog(dialogs::SETTING);
    ASSERT_TRUE(driver.tap("langbtn")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("lang_2")) << driver.failure();
    advance(0.6f);
    screenshot("language-from-settings");
    auto* current = dynamic_cast<engine::ui::Text*>(screen::find("lang_2/text"));
    ASSERT_NE(current, nullptr);
    // The current language is marked by its text colour, the only sign on the row itself that
    // tapping it will do nothing.
    EXPECT_EQ(current->getTextColor(), engine::Color4B(30, 144, 255, 255));
    // The current language: nothing happens.
    ASSERT_TRUE(driver.tap("lang_2")) << driver.failure();
    advance(0.2f);
    EXPECT_TRUE(screen::isShown(screen::find("languagelv")));
    EXPECT_EQ(engine::Director::shared().getRunningScene()->getName(), "Home");
    // Beside the panel: the list closes and the settings come back to full opacity.
    engine::InputDispatcher::shared().touchBegan(1, engine::Vec2(4, 4));
    // Sent as raw touches because the driver taps nodes by name and there is no node to name
    // beside the panel. Start and end share the touch id and the point, so they make one tap.
    engine::InputDispatcher::shared().touchEnded(1, engine::Vec2(4, 4));
    EXPECT_TRUE(driver.waitGone("languagelv")) << driver.failure();
    advance(0.3f);
    // The panel is reached through one of its own buttons. It is the settings window under the
    // list whose opacity is checked, 255 being fully opaque.
    engine::Node* settingPanel = screen::find("dialogLayer/Button_2")->getParent();
    EXPECT_EQ(settingPanel->getOpacity(), 255);
    EXPECT_EQ(qozuser::UserData::shared()->langId, 2);
}

TEST_F(MenuScreens, ChangingToVietnameseAndBackReloadsTextsPhrasesAndQuestions) {
    reachHome(2);
    // Collects the question texts into a set, so two loads compare equal whatever the order of the
    // questions and wherever their objects lie in memory. The objects may be replaced on a
    // language change, so only copies of the text are kept.
    auto questionTexts = [] {
        std::set<std::string> texts;
        for (auto& [level, questions] : db::DataBaseHelper::shared()->questionsByLevel)
            for (db::QuestionData* question : questions)
                texts.insert(question->content);
        return texts;
    };
    const std::set<std::string> english = questionTexts();
    ASSERT_FALSE(english.empty());
    // Starts in English, goes to 1 and then back to 2. Each round therefore begins in the other
    // language, and the title saved in `before` has to differ afterwards.
    for (const int language : {1, 2}) {
        const std::string before = text("SETTING_LABEL_TITLE_DIALOG");
        openDialog(dialogs::SETTING);
        ASSERT_TRUE(driver.tap("langbtn")) << driver.failure();
        ASSERT_TRUE(driver.tap("lang_" + std::to_string(language))) << driver.failure();
        // A language not installed yet is installed first, then chosen.
        ASSERT_TRUE(driver.waitScreen("Splash")) << driver.failure();
        // Stored already when the splash screen is up, before the player has signed in again, so a
        // restart at this point would keep the new language.
        EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("lang_id", -1), language);
        EXPECT_EQ(SplashScene::running()->getStartMode(), SplashScene::CHANGE_LANGUAGE);
        ASSERT_TRUE(driver.tap("Button_2", 60)) << driver.failure();
        ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
        EXPECT_NE(text("SETTING_LABEL_TITLE_DIALOG"), before);
        EXPECT_TRUE(fs::exists(writable / (std::to_string(language) + ".plist")));
        openDialog(dialogs::SETTING);
        EXPECT_EQ(textOf("titletxt"), text("SETTING_LABEL_TITLE_DIALOG"));
        EXPECT_EQ(textOf("dialogLayer/Text_5"), text("SETTING_LABEL_LANGUAGE"));
        auto* languageButton = dynamic_cast<engine::ui::Button*>(screen::find("langbtn"));
        ASSERT_NE(languageButton, nullptr);
        EXPECT_EQ(languageButton->getTitleText(), LanguagePack::shared()->getLanguageInfo(language)->name);
        screenshot("setting-" + std::to_string(language) + "-after-change");
        const std::set<std::string> questions = questionTexts();
        // The new language must bring other questions, and the way back exactly the first set: a
        // single question left over from the other language would break the equality.
        if (language == 1) {
            EXPECT_NE(questions, english);
        } else {
            EXPECT_EQ(questions, english);
        }
        // Closes the window before the next round.
        runningScreen<BaseScene>()->getDialogLayer()->removeAllChildren();
    }
}

TEST_F(MenuScreens, TheLanguagePanelGrowsWithTheListUpToEightTenthsOfTheScreen) {
    const float visibleHeight = engine::Director::shared().getVisibleSize().height;
    // Two languages leave the panel at its natural height and forty push it against the limit, so
    // both branches of the minimum are covered.
    for (const int count : {2, 40}) {
        std::string pack = "<languages>";
        for (int id = 1; id <= count; ++id)
            pack += "<language><id>" + std::to_string(id) + "</id><name>Language " + std::to_string(id) +
                    "</name><img>http://127.0.0.1/none.png</img></language>";
        // The list loaded before is dropped first, so the dialog shows only the rows made here and
        // the count below can be exact.
        LanguagePack::shared()->unload();
        LanguagePack::shared()->loadFromText(pack + "</languages>");
        LanguageDialog* dialog = LanguageDialog::create();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->getList()->getItems().size(), size_t(count));
        const float rowHeight = dialog->getList()->getItems().front()->getContentSize().height;
        // Supposing a screen 1000 high, rows of 100 and an extra height of 50, two languages need
        // 250 and get it, while forty would need 4050 and are held at 800.
        const float expected = std::min(0.8f * visibleHeight, count * rowHeight + LanguageDialog::PANEL_EXTRA_HEIGHT);
        EXPECT_FLOAT_EQ(dialog->getPanel()->getContentSize().height, expected) << count << " languages";
        // Out of range: nothing is disabled.
        dialog->setDisableItemIndex(count);
        // Rows count from 0, so `count` is one past the last and must leave -1, meaning none
        // disabled; count - 1 is the highest index accepted.
        EXPECT_EQ(dialog->getDisabledIndex(), -1);
        dialog->setDisableItemIndex(count - 1);
        EXPECT_EQ(dialog->getDisabledIndex(), count - 1);
    }
    // Forty rows do not fit: the list scrolls.
    LanguageDialog* dialog = LanguageDialog::create();
    // The pack of the loop's last round, forty languages, is still loaded when this dialog is
    // built.
    EXPECT_GT(dialog->getList()->getMaxScrollOffset(), 0.f);
    // The pack is shared by the whole process, so the made-up languages are removed before another
    // test can meet them.
    LanguagePack::shared()->unload();
}

// A content service whose Vietnamese question file is gone: the texts and phrases download,
// the questions do not.
class HalfInstalledLanguage : public MenuScreens {
protected:
    // Called by SetUp before the server starts, so the altered tree is complete by the time
    // anything is served from it.
    fs::path contentDir() override {
        // The server finds its private match banks beside a folder named content/www.
        const fs::path built = QV_BUILT_CONTENT_DIR;
        const fs::path content = scratch() / "without-questions" / "content";
        // Leftovers of an earlier run are cleared, since fs::copy without an overwrite option
        // fails on a file that already exists.
        fs::remove_all(content);
        fs::create_directories(content);
        fs::copy(built, content / "www", fs::copy_options::recursive);
        // The match banks are kept complete: the server must run as usual, and only the download
        // of the one question file may fail.
        fs::copy(built.parent_path() / "match", content / "match", fs::copy_options::recursive);
        // Removed from the copy only; the built content, which the other tests are served from, is
        // not touched.
        fs::remove(content / "www" / "question" / "1.db");
        return content / "www";
    }
};

TEST_F(HalfInstalledLanguage, AFailedDownloadKeepsThePlayerInTheLanguageTheyHad) {
    reachHome(2);
    const std::string englishTitle = text("SETTING_LABEL_TITLE_DIALOG");
    openDialog(dialogs::SETTING);
    ASSERT_TRUE(driver.tap("langbtn")) << driver.failure();
    ASSERT_TRUE(driver.tap("lang_1")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("confirmbtn")) << driver.failure();
    advance(0.6f);
    screenshot("language-download-failed");
    EXPECT_EQ(textOf("contenttxt"), text("DIALOG_DOWNLOAD_DB_ERROR"));
    EXPECT_EQ(engine::Director::shared().getRunningScene()->getName(), "Home");
    EXPECT_EQ(qozuser::UserData::shared()->langId, 2);
    EXPECT_EQ(engine::UserDefault::shared().getIntegerForKey("lang_id", -1), 2);
    // The texts of the new language did arrive before the questions failed, so this shows that
    // they were not put to use by halves.
    EXPECT_EQ(text("SETTING_LABEL_TITLE_DIALOG"), englishTitle);
    for (const char* kept : {"2.db", "2.localized", "2.plist"})
        EXPECT_TRUE(fs::exists(writable / kept)) << kept;
    // No remnant of the failed download may stay under the final name, or the language would pass
    // for installed on the next try.
    EXPECT_FALSE(fs::exists(writable / "1.db"));
    EXPECT_FALSE(LanguagePack::shared()->checkDatabaseInstalled(1));
    // Added up over all levels: the questions already in memory must survive a failed change, or
    // the player could not go on playing.
    size_t questions = 0;
    for (auto& [level, list] : db::DataBaseHelper::shared()->questionsByLevel)
        questions += list.size();
    EXPECT_GT(questions, 0u);
    // The settings still work and still say English.
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    auto* languageButton = dynamic_cast<engine::ui::Button*>(screen::find("langbtn"));
    ASSERT_NE(languageButton, nullptr);
    EXPECT_EQ(languageButton->getTitleText(), "English");
}

// ---- information and web pages ----------------------------------------------------------------

class InformationInLanguage : public MenuScreens, public ::testing::WithParamInterface<int> {};

TEST_P(InformationInLanguage, ShowsTheHostsVersionAndMailsTheContactAddress) {
    const int language = GetParam();
    // The script made below stands in for the mail program: it writes each argument it is given on
    // a line of its own into this file, where the test can read them.
    const fs::path record = writable / "mail.txt";
    const fs::path opener = writable / "mail-opener.sh";
    {
        // The inner block closes the script before it is run; Linux refuses to execute a file that
        // is still open for writing.
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << "'\n";
    }
    // A file made by a stream is not executable, so the owner is given that right here.
    fs::permissions(opener, fs::perms::owner_all);
    desktophost::DesktopHost host;
    desktophost::DesktopHostSettings settings;
    settings.mailProgram = opener.string();
    // With connectivity, haptic devices and the push token switched off, the result does not
    // depend on the network or the hardware of the machine running the test.
    settings.watchConnectivity = false;
    settings.useHapticDevices = false;
    settings.deliverPushToken = false;
    // The host has to be set up before the dialog opens, as the version shown and the mail button
    // both rely on it.
    host.initialize(settings);
    reachHome(language);
    openDialog(dialogs::DEV_INFO);
    EXPECT_EQ(textOf("versionvaluetxt"), desktophost::DesktopHost::VERSION);
    EXPECT_EQ(textOf("versiontxt"), text("INFO_LABEL_VERSION"));
    EXPECT_EQ(textOf("titletxt"), text("INFO_LABEL_TITLE_DIALOG"));
    screenshot("info-" + std::to_string(language));
    auto* email = dynamic_cast<engine::ui::Button*>(screen::find("emailvaluebtn"));
    ASSERT_NE(email, nullptr);
    ASSERT_TRUE(driver.tap("emailvaluebtn")) << driver.failure();
    // The mail program runs as a process of its own, so its file appears some time after the tap.
    // The shell creates the file empty before printf fills it, hence the check of the size as
    // well.
    EXPECT_TRUE(driver.waitUntil("the mail composer", [&record] {
        return fs::exists(record) && fs::file_size(record) > 0;
    })) << driver.failure();
    std::ifstream written(record);
    const std::string arguments((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // The subject and the address are searched for anywhere in the arguments, so the test does not
    // fix their order or the form of the options around them.
    EXPECT_NE(arguments.find(text("INFO_MAIL_SUBJECT")), std::string::npos) << arguments;
    EXPECT_NE(arguments.find(email->getTitleText()), std::string::npos) << arguments;
    host.shutdown();
}

// Covers every TEST_P of this fixture in the file, including the one defined after this line, so
// no second instantiation is needed.
INSTANTIATE_TEST_SUITE_P(BothLanguages, InformationInLanguage, ::testing::Values(1, 2));

// A desktop without xdg-email is said so, in the player's language; the fan-page button opens the
// game's page on the social network in use (recorded, as the headless client does), not an
// outside site.
TEST_P(InformationInLanguage, AMissingMailProgramIsSaidAndTheFanPageIsTheSocialNetworksOwn) {
    const int language = GetParam();
    desktophost::DesktopHost host;
    desktophost::DesktopHostSettings settings;
    // A path inside the test's own folder where no file is created, so the program is missing even
    // on a machine that has xdg-email installed.
    settings.mailProgram = (writable / "no-xdg-email").string();
    settings.recordAddresses = true;
    settings.watchConnectivity = false;
    settings.useHapticDevices = false;
    settings.deliverPushToken = false;
    host.initialize(settings);
    reachHome(language);
    openDialog(dialogs::DEV_INFO);
    ASSERT_TRUE(driver.tap("emailvaluebtn")) << driver.failure();
    ASSERT_TRUE(driver.waitUntil("the missing composer said", [] {
        return textOf("contenttxt") == LocalizedString("DIALOG_CONTENT_NO_MAIL_PROGRAM");
    })) << driver.failure() << " " << textOf("contenttxt");
    advance(0.6f);
    screenshot("info-no-mail-" + std::to_string(language));
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    advance(0.6f);

    ASSERT_TRUE(driver.tap("fbvaluebtn")) << driver.failure();
    std::ifstream recorded(writable / desktophost::DesktopHost::OPENED_ADDRESSES_FILE);
    const std::string addresses((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
    // The whole file is compared, so exactly one address was recorded: the failed mail before it
    // left no line of its own.
    EXPECT_EQ(addresses, plugin::SocialPlugin::shared()->getGraphUrl() + HomeScene::FAN_PAGE_PATH + "\n");
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix: the address has to point at the local social network.
    EXPECT_EQ(addresses.rfind("http://127.0.0.1:", 0), 0u) << addresses;
    host.shutdown();
}

TEST_F(MenuScreens, TheNewsPageIsRecordedHeadlessAndTheBackButtonFollowsTheHistory) {
    // Replaced before the page is opened, because the view gets its implementation from the
    // factory when it is made. The cast to the recorder below confirms that it did.
    engine::ui::WebView::setImplFactory([] { return std::make_unique<engine::ui::RecordingWebViewImpl>(); });
    reachHome(2);
    auto* home = runningScreen<HomeScene>();
    ASSERT_NE(home, nullptr);
    home->showWebView(HomeScene::news_link, text("WEBVIEW_TITLE_NEWS"));
    advance(0.6f);
    WebviewDialog* dialog = nullptr;
    for (engine::Node* child : home->getChildren())
        if (auto* web = dynamic_cast<WebviewDialog*>(child))
            dialog = web;
    ASSERT_NE(dialog, nullptr);  // on the screen itself, not on its dialog layer
    auto* recorder = dynamic_cast<engine::ui::RecordingWebViewImpl*>(dialog->getWebView()->getImpl());
    ASSERT_NE(recorder, nullptr);
    // Compared as a whole list: the page was loaded exactly once, and nothing else before or after
    // it.
    EXPECT_EQ(recorder->getLoadedUrls(), std::vector<std::string>{HomeScene::news_link});
    EXPECT_NE(HomeScene::news_link.find("/tesvo/html/news.php"), std::string::npos);
    EXPECT_EQ(textOf("urltxt"), HomeScene::news_link);
    EXPECT_EQ(textOf("statustxt"), text("WEBVIEW_LABEL_OPENED"));
    EXPECT_EQ(textOf("titletxt"), text("WEBVIEW_TITLE_NEWS"));
    EXPECT_FALSE(screen::isShown(screen::find("backbtn")));
    screenshot("webview-news");

    // A second page gives the view a history. The back button must now take a tap, return to the
    // first page and disappear again, since nothing lies before that one.
    dialog->getWebView()->loadURL(HomeScene::ads_link);
    ASSERT_TRUE(driver.tap("backbtn")) << driver.failure();
    EXPECT_FALSE(screen::isShown(screen::find("backbtn")));
    EXPECT_EQ(dialog->getWebView()->getCurrentURL(), HomeScene::news_link);
    // A failed page leaves the back button as it was and says so.
    recorder->setMode(engine::ui::RecordingWebViewImpl::Mode::FAIL_AT_ONCE);
    // In this mode the load fails within the call itself, so the status can be read straight away
    // without running any frames. The failed page must not count as a step in the history, or the
    // back button would show up.
    dialog->getWebView()->loadURL(HomeScene::ads_link);
    EXPECT_EQ(textOf("statustxt"), text("WEBVIEW_LABEL_FAILED"));
    EXPECT_FALSE(screen::isShown(screen::find("backbtn")));
    ASSERT_TRUE(driver.tap("closebtn")) << driver.failure();
    EXPECT_TRUE(driver.waitGone("webview")) << driver.failure();
}
