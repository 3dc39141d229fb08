// An opponent who plays with a social account shows a stand-in until the photo is downloaded
// from the sandbox; when it arrives the matchmaking card and the duel screen swap the stand-in
// for the photo, once, in place.
#include <gtest/gtest.h>

#include "Classes/social/SandboxFixture.h"
#include "controllers/ChanllengeController.h"
#include "data/AssetHelper.h"
#include "data/UserData.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "msocket/IRequest.h"
#include "msocket/responses/FindingResponse.h"
#include "scenes/FindingScene.h"
#include "scenes/OnlinePlayScene.h"
#include "scenes/PlayerWrapper.h"

namespace {

constexpr char PHOTO_ID[] = "20000003";  // a sandbox account with a picture

class LatePhoto : public socialtest::SandboxFixture {
protected:
    void SetUp() override {
        SandboxFixture::SetUp();
        engine::FileUtils::shared().setSearchPaths({std::string(QV_SOURCE_DIR) + "/content/client/view/",
                                                    std::string(QV_SOURCE_DIR) + "/content/client/res/"});
        for (const char* sheet : {"home.plist", "chat.plist", "profile.plist", "finding.plist", "coin_anim.plist"})
            engine::SpriteFrameCache::shared().addSpriteFramesWithFile(sheet);
        auto* user = qozuser::UserData::shared();
        user->loggedIn = true;
        user->me->id = 1001;
        user->me->name = "Me";
        user->me->avatar = "3";
        user->me->loginType = qozuser::PlayerData::LOGIN_DEVICE;
        user->matchMaxPoints = 50;
        engine::UserDefault::shared().setBoolForKey("HELP_FIND", false);
        OnlineController::setRequestSender([](msocket::IRequest* request) { delete request; });
    }
    void TearDown() override {
        OnlineController::setRequestSender({});
        qozuser::UserData::shared()->loggedIn = false;
        SandboxFixture::TearDown();
    }

    static void socialOpponent() {
        auto* opponent = qozuser::UserData::shared()->opponent;
        opponent->id = 2002;
        opponent->name = "Linh";
        opponent->avatar = PHOTO_ID;
        opponent->loginType = qozuser::PlayerData::LOGIN_SOCIAL;
    }

    // The avatar pictures in a holder, and whether the one shown holds a photo (the stand-in of
    // a social player is the empty round frame).
    static int pictures(engine::Node* holder) {
        int n = 0;
        for (engine::Node* child : holder->getChildren())
            n += child->getName() == AssetHelper::AVATAR_PICTURE;
        return n;
    }
    static bool showsPhoto(engine::Node* holder) {
        engine::Node* picture = holder->getChildByName(AssetHelper::AVATAR_PICTURE);
        return picture != nullptr && !picture->getChildren().empty();
    }
};

TEST_F(LatePhoto, TheDuelScreenSwapsTheStandInForThePhotoWhenItArrives) {
    socialOpponent();
    qozuser::UserData::shared()->opponent->profilePhotoFile = AvatarFBLoader::relativePathFor(PHOTO_ID);
    ChanllengeController* duel = ChanllengeController::create();
    engine::Scene* scene = OnlinePlayScene::createScene(duel);
    auto* play = static_cast<OnlinePlayScene*>(scene->getChildren().front());
    engine::Director::shared().runWithScene(scene);
    pumpFor(std::chrono::milliseconds(100));
    engine::Node* holder = play->getRightPlayer()->avatar;
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(pictures(holder), 1);
    EXPECT_FALSE(showsPhoto(holder));

    AvatarFBLoader::getInstance()->download(PHOTO_ID, 0);
    ASSERT_TRUE(pumpUntil([&] { return showsPhoto(holder); }));
    EXPECT_EQ(pictures(holder), 1);
    // Another account's photo leaves the opponent's alone.
    AvatarFBLoader::getInstance()->download("20000001", 0);
    ASSERT_TRUE(pumpUntil([] { return AvatarFBLoader::getInstance()->isPhotoExist("20000001"); }));
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(pictures(holder), 1);
    EXPECT_TRUE(showsPhoto(holder));
}

TEST_F(LatePhoto, TheMatchmakingCardShowsThePhotoDownloadedAfterTheMatch) {
    engine::Scene* scene = FindingScene::createScene();
    auto* finding = static_cast<FindingScene*>(scene->getChildByTag(FindingScene::SCREEN_TAG));
    engine::Director::shared().runWithScene(scene);
    pumpFor(std::chrono::milliseconds(100));
    auto* match = new msocket::FindingResponse();
    match->success = true;
    match->gameId = 91;
    match->stake = 1000;
    match->questionCount = 5;
    match->playerA = {1001, "Me", "3", 4, 50000};
    match->playerB = {2002, "Linh", PHOTO_ID, 12, 80000};
    // The match reply starts the photo's download; the card is drawn before it lands.
    finding->_receiveMsgResponse(match);
    match->release();
    engine::Node* holder = finding->getOpponentAvatar();
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pictures(holder) == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return showsPhoto(holder); }));
    EXPECT_EQ(pictures(holder), 1);
}

}  // namespace
