// The invitation screen with the real social network and the real server: the first page all
// selected, choosing friends, the invitation and its reward once, 5,000 friends a page at a
// time, no friends at all, the friends whose names and pictures a client must survive, and the
// players-online tab, whose challenge reaches a rival on the same server.
#include <httplib.h>
#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <thread>

#include "ScreenTestFixture.h"

#include "base/widget/InfoDialog.h"
#include "data/UserData.h"
#include "engine/image/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "plugins/AvatarFBLoader.h"
#include "plugins/FacebookHelper.h"
#include "plugins/SocialPlugin.h"
#include "scenes/InviteScene.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"
#include "server/ClientView.h"
#include "server/tools/ProtocolClient.h"
#include "msocket/SocketController.h"
#include "msocket/requests/AnswerInvitingRequest.h"
#include "msocket/requests/CancelGameRequest.h"
#include "scenes/FindingScene.h"
#include "msocket/responses/InviteResponse.h"
#include "msocket/responses/LoginResponse.h"
#include "msocket/responses/OnlinePlayerData.h"

using namespace screentest;
namespace fs = std::filesystem;

class InviteTest : public ScreenTest {
protected:
    // Signs in as `email` through the splash screen, then opens the invitation screen.
    void openInvitations(const std::string& email) {
        useSocialNetwork(email);
        installLanguage(2);
        storeAccount(2, 0);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.tap("Panel_1/Button_1")) << driver.failure();
        ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
        ScreenRouter::shared().go(screens::INVITE, ScreenTransition::SLIDE_FROM_RIGHT, 0.3f);
        ASSERT_TRUE(driver.waitScreen("Invite")) << driver.failure();
        ASSERT_TRUE(driver.waitUntil("the friends' list", [] {
            return qozuser::FacebookHelper::shared()->isInvitableLoaded();
        })) << driver.failure();
        advance(0.5f);
    }
    InviteScene* screen() {
        engine::Scene* scene = engine::Director::shared().getRunningScene();
        for (engine::Node* child : scene ? scene->getChildren() : std::vector<engine::Node*>{})
            if (auto* invite = dynamic_cast<InviteScene*>(child))
                return invite;
        return nullptr;
    }
    template <typename T>
    T* node(const std::string& name) {
        return engine::ui::Helper::find<T>(engine::Director::shared().getRunningScene(), name);
    }
    std::string counter() {
        auto* text = node<engine::ui::Text>("Text_1");
        return text && text->isVisible() ? text->getString() : "(hidden)";
    }
    bool inviteTouchable() {
        auto* button = node<engine::ui::Button>("invitebtn");
        return button && button->isTouchEnabled();
    }
    // A rival signed in on the same server with a device account, speaking the protocol from here.
    std::unique_ptr<server::ProtocolClient> rivalOnline(const std::string& account, long* id) {
        auto rival = std::make_unique<server::ProtocolClient>();
        EXPECT_TRUE(rival->connect("127.0.0.1", server().gamePort()));
        rival->send(server::ProtocolClient::login(account, "", 2));
        auto reply = rival->waitFor(msocket::LoginResponse::CODE, std::chrono::seconds(5));
        EXPECT_TRUE(reply && reply->success()) << account;
        *id = reply ? servertest::asClient<msocket::LoginResponse>(reply->text)->userId : 0;
        return rival;
    }
    // The row of the players-online tab that shows the player, or "" when none does.
    std::string rowOf(long userId) {
        auto* list = node<engine::ui::ListView>("ListView");
        for (engine::ui::Widget* row : list ? list->getItems() : std::vector<engine::ui::Widget*>{})
            if (auto* player = dynamic_cast<msocket::OnlinePlayerData*>(row->getUserObject());
                player && player->userId == userId)
                return row->getName();
        return "";
    }
    // Opens the players-online tab and waits for the rival's row.
    std::string rivalRow(long rivalId) {
        EXPECT_TRUE(driver.tap("onlinetabbtn")) << driver.failure();
        EXPECT_TRUE(screen()->isOnlineTab());
        std::string row;
        EXPECT_TRUE(driver.waitUntil("the rival's row", [&] { return !(row = rowOf(rivalId)).empty(); }))
            << driver.failure();
        return row;
    }
    // The invitations the network recorded for the account whose session the plug-in holds.
    int sentInvitations() {
        httplib::Client http("127.0.0.1", sandbox().port());
        auto reply =
            http.Get(("/me/apprequests?access_token=" + plugin::SocialPlugin::shared()->getAccessToken()).c_str());
        if (!reply || reply->status != 200)
            return -1;
        rapidjson::Document json;
        json.Parse(reply->body.c_str());
        return static_cast<int>(json["data"].Size());
    }
};

TEST_F(InviteTest, ChosenFriendsAreInvitedAndPaidForOnce) {
    openInvitations("linh@sandbox.test");
    const int friends = 14;
    EXPECT_EQ(screen()->shownRows(), friends);
    EXPECT_EQ(counter(), "14/14") << "the first fill selects every row";
    EXPECT_TRUE(inviteTouchable());
    screenshot("invite-all-selected");

    // Unselect everything, then pick two.
    ASSERT_TRUE(driver.tap("selectbtn")) << driver.failure();
    EXPECT_EQ(counter(), "0/14");
    EXPECT_FALSE(inviteTouchable());
    ASSERT_TRUE(driver.tap("friend_0")) << driver.failure();
    EXPECT_TRUE(inviteTouchable());
    ASSERT_TRUE(driver.tap("friend_1")) << driver.failure();
    EXPECT_EQ(counter(), "2/14");
    screenshot("invite-two-selected");

    const int before = sentInvitations();
    ASSERT_TRUE(driver.tap("invitebtn")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("confirmbtn")) << driver.failure();
    EXPECT_EQ(counter(), "0/12") << "the invited friends leave the list";
    EXPECT_EQ(screen()->shownRows(), 12);
    EXPECT_EQ(sentInvitations(), before + 2);
    auto* reward = node<engine::ui::Text>("contenttxt");
    ASSERT_NE(reward, nullptr);
    EXPECT_NE(reward->getString().find("200"), std::string::npos)
        << reward->getString() << " (two friends at 100 coins)";
    advance(1.f);
    screenshot("invite-reward");
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
}

TEST_F(InviteTest, FiveThousandFriendsComeFiftyRowsAtATime) {
    openInvitations("crowd@sandbox.test");
    EXPECT_EQ(qozuser::FacebookHelper::shared()->getInvitableList().size(), 5000u);
    EXPECT_EQ(screen()->shownRows(), InviteScene::PAGE);
    EXPECT_EQ(counter(), "5000/5000") << "the whole list is selected, shown or not";
    auto* list = node<engine::ui::ListView>("ListView");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(node<engine::Node>("loading"), nullptr) << "more friends wait below";
    // The tab does not take touches on the friends' list, so reaching the bottom adds a page.
    list->scrollBy(list->getMaxScrollOffset() + 10);
    advance(0.2f);
    EXPECT_EQ(screen()->shownRows(), 2 * InviteScene::PAGE);
    // Every friend shown once: the new page took friends the first did not show.
    std::set<std::string> shown;
    for (engine::ui::Widget* row : list->getItems())
        if (auto* f = dynamic_cast<qozuser::FacebookUserData*>(row->getUserObject()))
            shown.insert(f->inviteId);
    EXPECT_EQ(shown.size(), 2u * InviteScene::PAGE);
    screenshot("invite-crowd");
}

// The 5,000-friend account: unselect all clears the whole list, so two picked friends are two
// invitations; then all the others, which the network takes fifty per request in the body and
// the server hears of in several claims, each well inside a frame, every friend paid once.
TEST_F(InviteTest, FiveThousandFriendsTwoInvitedThenAllTheOthers) {
    openInvitations("crowd@sandbox.test");
    ASSERT_TRUE(driver.tap("selectbtn")) << driver.failure();
    EXPECT_EQ(counter(), "0/5000");
    EXPECT_FALSE(inviteTouchable());
    ASSERT_TRUE(driver.tap("friend_0")) << driver.failure();
    ASSERT_TRUE(driver.tap("friend_1")) << driver.failure();
    EXPECT_EQ(counter(), "2/5000");
    ASSERT_TRUE(driver.tap("invitebtn")) << driver.failure();
    ASSERT_TRUE(driver.waitShown("confirmbtn")) << driver.failure();
    EXPECT_EQ(sentInvitations(), 2);
    EXPECT_EQ(counter(), "0/4998");
    EXPECT_NE(node<engine::ui::Text>("contenttxt")->getString().find("200"), std::string::npos);
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    advance(0.5f);

    const fs::path serverLog = scratch() / "server" / "server.log";
    const auto logBefore = fs::file_size(serverLog);
    ASSERT_TRUE(driver.tap("selectbtn")) << driver.failure();
    EXPECT_EQ(counter(), "4998/4998");
    ASSERT_TRUE(driver.tap("invitebtn")) << driver.failure();
    // A hundred requests to the network and the claims to the server take their real time,
    // whatever the game's clock does: frames on the wall clock, bounded.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!engine::automation::screen::isShown(engine::automation::screen::find("confirmbtn")) &&
           std::chrono::steady_clock::now() < until) {
        advance(FRAME);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The day's cap (20 friends) leaves 18 to pay for: one dialog with the sum of the claims.
    ASSERT_TRUE(driver.waitShown("confirmbtn", 1.f)) << driver.failure();
    EXPECT_NE(node<engine::ui::Text>("contenttxt")->getString().find("1800"), std::string::npos)
        << node<engine::ui::Text>("contenttxt")->getString();
    EXPECT_EQ(sentInvitations(), 5000);
    EXPECT_EQ(counter(), "(hidden)") << "nobody left to invite";
    EXPECT_EQ(screen()->shownRows(), 0);
    // The server confirmed every name of the second batch, spread over several claims, and no
    // message was dropped for its length.
    std::ifstream logFile(serverLog);
    logFile.seekg(static_cast<std::streamoff>(logBefore));
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    const std::regex claim("kind 6, (\\d+) of (\\d+) names confirmed");
    int claims = 0;
    int confirmed = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), claim); it != std::sregex_iterator(); ++it) {
        ++claims;
        confirmed += std::stoi((*it)[1]);
        EXPECT_EQ((*it)[1], (*it)[2]);
    }
    EXPECT_GE(claims, 1 + 3) << "the 4,998 names went in several claims";
    EXPECT_EQ(confirmed, 4998);
    EXPECT_EQ(countLogged("Message too long for one frame"), 0);
}

TEST_F(InviteTest, NoFriendsLeaveEverythingOff) {
    openInvitations("lonely@sandbox.test");
    auto* list = node<engine::ui::ListView>("ListView");
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(counter(), "(hidden)");
    EXPECT_FALSE(inviteTouchable());
    auto* selectAll = node<engine::ui::Button>("selectbtn");
    ASSERT_NE(selectAll, nullptr);
    EXPECT_FALSE(selectAll->isEnabled());
}

TEST_F(InviteTest, OddNamesAndPicturesStayInsideTheCacheFolder) {
    openInvitations("edge@sandbox.test");
    EXPECT_EQ(screen()->shownRows(), 7);
    // Every friend's picture request has ended: good, redirected, refused, not a picture. (The
    // player's own photo is downloaded too, so the results are counted friend by friend.)
    ASSERT_TRUE(driver.waitUntil("the pictures", [&] {
        for (qozuser::FacebookUserData* f : qozuser::FacebookHelper::shared()->getInvitableList()) {
            const std::string path = AvatarFBLoader::relativePathFor(f->inviteId);
            if (countLogged("Save image to file success", path) + countLogged("Can not Save image", path) +
                    countLogged("Download failed", path) ==
                0)
                return false;
        }
        return true;
    })) << driver.failure();
    advance(0.5f);
    screenshot("invite-edge");
    for (const fs::path& outside : {writable.parent_path() / "escaped.png", writable / "escaped.png"})
        EXPECT_FALSE(fs::exists(outside)) << outside;
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(writable / "facebook-images")) {
        engine::Image image;
        EXPECT_TRUE(image.initWithImageFile(entry.path().string())) << entry.path() << " is not a picture";
        ++pictures;
    }
    EXPECT_GE(pictures, 3) << "the plain pictures and the same-host redirect arrive";
    EXPECT_LE(pictures, 4) << "the file redirect, the other host and the page give no picture";
    // The names as the network gave them, emoji and all.
    bool emoji = false, longName = false;
    for (qozuser::FacebookUserData* f : qozuser::FacebookHelper::shared()->getInvitableList()) {
        emoji = emoji || f->name.find("🎉") != std::string::npos;
        longName = longName || f->name.size() == 200;
    }
    EXPECT_TRUE(emoji);
    EXPECT_TRUE(longName);
}

TEST_F(InviteTest, ARivalOnlineIsChallengedFromTheSecondTabAndTheirYesOpensMatchmaking) {
    long rivalId = 0;
    auto rival = rivalOnline("invite-rival-yes", &rivalId);
    openInvitations("linh@sandbox.test");
    const std::string row = rivalRow(rivalId);
    ASSERT_FALSE(row.empty());
    EXPECT_FALSE(node<engine::ui::Button>("onlinetabbtn")->isTouchEnabled()) << "the chosen tab";
    EXPECT_TRUE(node<engine::ui::Button>("invitetabbtn")->isTouchEnabled());
    EXPECT_FALSE(node<engine::Node>("invitebtn")->isVisible()) << "the friends' buttons leave with their list";
    EXPECT_EQ(screen()->shownRows(), 0);
    screenshot("invite-players-online");

    ASSERT_TRUE(driver.tap(row)) << driver.failure();
    auto invitation = rival->waitFor(msocket::InviteResponse::CODE, std::chrono::seconds(5));
    ASSERT_TRUE(invitation.has_value());
    auto asked = servertest::asClient<msocket::InviteResponse>(invitation->text);
    EXPECT_EQ(asked->userId, qozuser::UserData::shared()->me->id);
    // A second tap on the same row sends nothing more.
    ASSERT_TRUE(driver.tap(row)) << driver.failure();
    advance(0.5f);
    EXPECT_FALSE(rival->waitFor(msocket::InviteResponse::CODE, std::chrono::milliseconds(300)).has_value());
    EXPECT_EQ(node<engine::ui::Text>("headertitletxt")->getString(), "Waiting for an answer...");

    rival->send(servertest::packed<msocket::AnswerInvitingRequest>(asked->userId, true));
    EXPECT_TRUE(driver.waitScreen("Finding")) << driver.failure();
    // Matchmaking shows the match it was handed; then the player leaves the duel, so that the
    // next sign-in of the account finds no game to rejoin.
    EXPECT_TRUE(driver.waitUntil("the match shown", [] {
        FindingScene* finding = runningScreen<FindingScene>();
        return finding != nullptr && finding->isFound();
    })) << driver.failure();
    msocket::SocketController::shared()->send(
        msocket::CancelGameRequest::create(qozuser::UserData::shared()->gameId));
    for (int i = 0; i < 20; ++i) {
        advance(FRAME);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(InviteTest, ARefusedOrImpossibleChallengeIsSaidAndTheFriendsTabComesBack) {
    long rivalId = 0;
    auto rival = rivalOnline("invite-rival-no", &rivalId);
    openInvitations("linh@sandbox.test");
    std::string row = rivalRow(rivalId);
    ASSERT_FALSE(row.empty());

    ASSERT_TRUE(driver.tap(row)) << driver.failure();
    auto invitation = rival->waitFor(msocket::InviteResponse::CODE, std::chrono::seconds(5));
    ASSERT_TRUE(invitation.has_value());
    rival->send(servertest::packed<msocket::AnswerInvitingRequest>(
        servertest::asClient<msocket::InviteResponse>(invitation->text)->userId, false));
    ASSERT_TRUE(driver.waitShown("confirmbtn")) << driver.failure();
    EXPECT_EQ(node<engine::ui::Text>("contenttxt")->getString(), "Your challenge was not taken.");
    advance(1.f);
    screenshot("invite-challenge-declined");
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();
    advance(0.5f);

    // The rival leaves before the next tap: the server says so at once instead of leaving the
    // challenger waiting.
    rival->close();
    advance(0.5f);
    ASSERT_TRUE(driver.tap(row)) << driver.failure();
    ASSERT_TRUE(driver.waitShown("confirmbtn")) << driver.failure();
    ASSERT_TRUE(driver.tap("confirmbtn")) << driver.failure();

    // Back to the friends, all selected again, and the invite button with them.
    ASSERT_TRUE(driver.tap("invitetabbtn")) << driver.failure();
    EXPECT_FALSE(screen()->isOnlineTab());
    EXPECT_EQ(screen()->shownRows(), 14);
    EXPECT_EQ(counter(), "14/14");
    EXPECT_TRUE(inviteTouchable());
    EXPECT_EQ(node<engine::ui::Text>("headertitletxt")->getString(), "Select all");
}
