// A challenge from another player on the real server: the invited player's menu screen shows
// the dialog with the inviter's name; "no" tells the inviter, "yes" starts the duel for both.
#include "ScreenTestFixture.h"

#include "data/UserData.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "scenes/SplashScene.h"
#include "server/tools/ProtocolClient.h"

using namespace screentest;
using namespace std::chrono_literals;

TEST_F(ScreenTest, AChallengeIsAnsweredFromTheDialog) {
    installLanguage(2);
    storeAccount(2, 1);
    startSplash(SplashScene::LOAD_RESOURCE);
    ASSERT_TRUE(driver.waitScreen("Home")) << driver.failure();
    const long invited = qozuser::UserData::shared()->me->id;
    ASSERT_GT(invited, 0);

    server::ProtocolClient inviter;
    ASSERT_TRUE(inviter.connect("127.0.0.1", server().gamePort()));
    inviter.send(server::ProtocolClient::login("challenger-" + deviceId(), "", 2));
    ASSERT_TRUE(inviter.waitFor(100001, 5s));

    struct Case {
        const char* button;
        bool accepted;
    } cases[] = {{"nobtn", false}, {"yesbtn", true}};
    for (const Case& c : cases) {
        inviter.send(server::ProtocolClient::request(1101, {std::to_string(invited)}));
        ASSERT_TRUE(driver.waitShown(c.button)) << driver.failure();
        auto* content =
            engine::ui::Helper::find<engine::ui::Text>(engine::Director::shared().getRunningScene(), "contenttxt");
        ASSERT_NE(content, nullptr);
        EXPECT_NE(content->getString().find("wants to duel you"), std::string::npos) << content->getString();
        if (!c.accepted) {
            advance(1.f);
            screenshot("accept-invite-dialog");
        }
        ASSERT_TRUE(driver.tap(c.button)) << driver.failure();
        ASSERT_TRUE(driver.waitGone(c.button)) << driver.failure();
        auto answer = inviter.waitFor(1102, 5s);
        ASSERT_TRUE(answer) << c.button;
        EXPECT_EQ(answer->success(), c.accepted) << c.button;
    }
    // Accepted: both players are matched into one duel.
    EXPECT_TRUE(inviter.waitFor(300003, 5s));
}
