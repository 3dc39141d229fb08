// Avatars, the screen scale and the preload order of the asset helper, with pictures and
// sheets written to a temporary resource folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "data/AssetHelper.h"
#include "data/PlayerData.h"
#include "engine/actions/Animation.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/SpriteFrame.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/image/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene_draw/DrawFixture.h"

using engine::Image;
using qozuser::PlayerData;

namespace {

// Alpha is fixed at 255, so the written pictures are fully opaque. A failed save fails the test,
// but ASSERT_TRUE leaves only this helper; the caller carries on.
void writePicture(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Image image(w, h);
    image.fill(r, g, b, 255);
    ASSERT_TRUE(image.saveToFile(path));
}

// A one-frame sheet: the frame covers the whole picture.
void writeSheet(const std::filesystem::path& dir, const std::string& base, const std::vector<std::string>& frames) {
    // Each name gets an 8 × 8 cell in a single row, so frame i starts at x = 8 · i. Twelve names
    // give a 96 × 8 picture whose last frame starts at x = 88.
    int w = 8 * int(frames.size());
    writePicture((dir / (base + ".png")).string(), w, 8, 200, 200, 200);
    std::ofstream plist(dir / (base + ".plist"));
    plist << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>";
    for (size_t i = 0; i < frames.size(); ++i)
        plist << "<key>" << frames[i] << "</key><dict><key>frame</key><string>{{" << 8 * i
              << ",0},{8,8}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                 "<key>sourceSize</key><string>{8,8}</string></dict>";
    // The metadata holds a format number and no picture name, so the plist and its picture are
    // tied together by their base name alone.
    plist << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>";
}

// The drawing tests' sandbox (temporary resource folder, captured log lines, caches emptied
// afterwards), on the desktop window's frame and the game's design resolution.
class AssetHelperTest : public drawtest::DrawTest {
protected:
    // Fitting the design height of 800 into a frame 600 high gives a factor of 0.75. FIXED_HEIGHT
    // keeps the full 800 visible and lets the visible width follow the window, which is what the
    // scale test relies on.
    void setResolution(engine::Director& director) override {
        director.setFrameSize(engine::Size(338, 600));
        director.setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
    }

    // The avatar sheet: avt1..avt12 and the round frame "bg_avt.png" (a 40 × 40 disc).
    void addAvatarFrames() {
        std::vector<std::string> names;
        for (int i = 1; i <= 12; ++i) names.push_back("avt" + std::to_string(i) + ".png");
        writeSheet(dir_, "profile", names);
        // The sheet has to be on disk before this call, and a failure here ends only this helper,
        // not the calling test.
        ASSERT_TRUE(engine::SpriteFrameCache::shared().addSpriteFramesWithFile("profile.plist"));
        Image disc(40, 40);
        // Only the alpha byte is set, to 255 where a pixel lies less than 20 from the centre at
        // (19.5, 19.5). Pixel (19, 0) gives 0.25 + 380.25 = 380.5 and belongs to the disc; the
        // corner (0, 0) gives 760.5 and does not.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if ((x - 19.5f) * (x - 19.5f) + (y - 19.5f) * (y - 19.5f) < 400) disc.pixelAt(x, y)[3] = 255;
        // The mask never becomes a file: it enters the texture cache under a key of its own, and a
        // frame made from that texture is then registered as "bg_avt.png", the name under which it
        // is looked up.
        engine::Texture2D* mask = engine::TextureCache::shared().addImage(disc, "bg_avt-test");
        engine::SpriteFrameCache::shared().addSpriteFrame(engine::SpriteFrame::createWithTexture(mask), "bg_avt.png");
    }

    // Runs frames until the flag is set, bounded in time (the texture worker is a real thread).
    void runFramesUntil(const bool& flag) {
        // After 20 seconds the loop gives up with the flag still false, so callers must assert the
        // flag afterwards. The flag is a plain bool and is meant to be set from within mainLoop,
        // on this same thread.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!flag && std::chrono::steady_clock::now() < deadline) {
            // Every pass advances the engine by a fixed 1/60 s whatever time has really gone by;
            // the yield then gives the texture worker a chance to run.
            engine::Director::shared().mainLoop(1.f / 60);
            std::this_thread::yield();
        }
    }

};

}  // namespace

TEST_F(AssetHelperTest, DeviceAvatarsPickTheirFrameOrNothing) {
    addAvatarFrames();
    // A device login takes the avatar text as a number: 1 to 12 select their own frame, while 0
    // and 13 fall back to avt1. The three-digit "123" gets no picture at all instead of the
    // fallback, and neither does a valid number under another login type. A null frame marks those
    // cases.
    struct Case { const char* avatar; int loginType; const char* frame; } cases[] = {
        {"7", PlayerData::LOGIN_DEVICE, "avt7.png"},
        {"13", PlayerData::LOGIN_DEVICE, "avt1.png"},
        {"0", PlayerData::LOGIN_DEVICE, "avt1.png"},
        {"", PlayerData::LOGIN_DEVICE, "avt1.png"},
        {"12", PlayerData::LOGIN_DEVICE, "avt12.png"},
        {"123", PlayerData::LOGIN_DEVICE, nullptr},
        {"5", PlayerData::LOGIN_NONE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.avatar);
        PlayerData player;
        player.avatar = c.avatar;
        player.loginType = c.loginType;
        engine::Node* holder = engine::Node::create();
        // Unequal sides make the centre (50, 30), so swapped axes would be noticed.
        holder->setContentSize(engine::Size(100, 60));
        engine::Node* shown = AssetHelper::shared()->showAvatar(&player, holder);
        // These checks come before the branch on purpose: even without a picture the result must
        // be a real node, attached to the holder and centred, so callers need no null check.
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getParent(), holder);
        EXPECT_EQ(shown->getPosition(), engine::Vec2(50, 30)) << "centred in the holder";
        // The cast tells a sprite from a plain node; it yields null for the latter.
        auto* sprite = dynamic_cast<engine::Sprite*>(shown);
        if (!c.frame) {
            EXPECT_EQ(sprite, nullptr) << "an empty node";
            EXPECT_TRUE(shown->getChildren().empty());
            continue;
        }
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->isFrameDisplayed(engine::SpriteFrameCache::shared().getSpriteFrameByName(c.frame)));
        EXPECT_FLOAT_EQ(sprite->getScale(), 1.39f);
    }
}

TEST_F(AssetHelperTest, SocialAvatarIsThePhotoClippedToTheFrameAndCoveringIt) {
    addAvatarFrames();
    // The photo is pure blue and is later drawn over black, so the blue channel alone tells where
    // it shows. It lies in the "writable" subfolder, while the player's data holds just the file
    // name.
    writePicture((dir_ / "writable" / "me.png").string(), 200, 100, 0, 0, 255);
    PlayerData player;
    player.loginType = PlayerData::LOGIN_SOCIAL;
    player.profilePhotoFile = "me.png";
    engine::Scene* scene = engine::Scene::create();
    engine::Node* holder = engine::Node::create();
    holder->setContentSize(engine::Size(60, 60));
    // A 60 × 60 holder at (20, 20) has its centre at (50, 50) of the scene. The 40 × 40 mask
    // therefore spans 30 to 70 on both axes, which the pixel checks below count on.
    holder->setPosition(20, 20);
    scene->addChild(holder);
    engine::Node* shown = AssetHelper::shared()->showAvatar(&player, holder);
    auto* clip = dynamic_cast<engine::ClippingNode*>(shown);
    ASSERT_NE(clip, nullptr);
    // The disc's pixels carry full alpha, so a threshold of one half cuts exactly along its edge.
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.5f);
    ASSERT_EQ(clip->getChildren().size(), 1u);
    // 200 × 100 over a 40 × 40 mask: scaled by 1 / min(5, 2.5).
    EXPECT_FLOAT_EQ(clip->getChildren()[0]->getScale(), 0.4f);

    Image canvas;
    engine::utils::renderNode(scene, canvas, 100, 100, 1.f, engine::Color4B(0, 0, 0, 255));
    // Image rows count from the top and scene coordinates from the bottom, hence the flip: scene
    // height 69 is row 30 of the 100.
    auto at = [&](int x, int y) { return canvas.pixelAt(x, 99 - y); };
    EXPECT_EQ(at(50, 50)[2], 255) << "the photo shows in the middle";
    // This point is 17 away from the centre on both axes, about 24 in all. That is beyond the
    // radius of 20 but still within the mask's square, so a clip to the mere rectangle would fail
    // here.
    EXPECT_EQ(at(33, 33)[2], 0) << "but not outside the round frame";
    // The disc ends at height 70, so 69 lies just inside and 71 just outside.
    EXPECT_EQ(at(50, 69)[2], 255);
    EXPECT_EQ(at(50, 71)[2], 0);

    player.profilePhotoFile = "gone.png";
    engine::Node* none = AssetHelper::shared()->showAvatar(&player, holder);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->getChildren().empty()) << "a missing photo leaves the frame empty";
    bool reported = false;
    // One matching line anywhere in the captured log is enough.
    for (const auto& line : lines_) reported |= line.find("gone.png") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(AssetHelperTest, ScaleIsFrameHeightOverVisibleDesignHeight) {
    // Both the background and the splash sheet must exist before initialize, since the checks
    // below expect it to have loaded them.
    writePicture((dir_ / "game_bg.jpg").string(), 4, 4, 10, 20, 30);
    writeSheet(dir_, "splash", {"logo.png"});
    AssetHelper::shared()->initialize();
    // 600 / 800 = 0.75; taking the widths instead would give 338 / 480, about 0.70.
    EXPECT_FLOAT_EQ(AssetHelper::shared()->getScale(), 0.75f);
    EXPECT_NE(engine::TextureCache::shared().getTextureForKey("game_bg.jpg"), nullptr);
    EXPECT_NE(engine::SpriteFrameCache::shared().getSpriteFrameByName("logo.png"), nullptr);
}

TEST_F(AssetHelperTest, LoadFinishesAfterEveryQueuedPictureEvenWhenOneIsMissing) {
    const char* sheets[] = {"profile", "ranking", "charging", "tablelist", "finding", "coin_anim", "invite", "guide", "home"};
    // The frame is named after its sheet, so finding "home_frame.png" in the cache proves that the
    // home sheet itself was loaded.
    for (const char* sheet : sheets) writeSheet(dir_, sheet, {std::string(sheet) + "_frame.png"});
    // "chat.png" is missing on purpose.
    const char* pictures[] = {"game_bg.png", "bg_avt.png", "bg_dialog.png", "btn_cancel.png", "btn_cancel_select.png",
                              "seperator.png", "c_btn_select.png", "c_bar.png", "c_btn_tab_normal.png",
                              "coin_progress_active.png", "exp_progress.png", "exp_full_active.png", "exp.png",
                              "ic_coin1.png", "level.png", "c_btn_normal_2.png"};
    // Only their presence is checked, so 2 × 2 pixels will do.
    for (const char* picture : pictures) writePicture((dir_ / picture).string(), 2, 2, 1, 2, 3);

    bool done = false;
    std::vector<std::string> missingAtDone;
    // The caches are examined inside the callback because a picture arriving later would hide a
    // callback that came too early. The lambda refers to locals of this test, so the test has to
    // stay alive until it has run.
    AssetHelper::shared()->load([&] {
        done = true;
        for (const char* picture : pictures)
            if (!engine::TextureCache::shared().getTextureForKey(picture)) missingAtDone.push_back(picture);
        for (const char* sheet : sheets)
            if (!engine::SpriteFrameCache::shared().getSpriteFrameByName(std::string(sheet) + "_frame.png"))
                missingAtDone.push_back(sheet);
    });
    // load must return before the work is finished; completion arrives only through the frames run
    // next.
    EXPECT_FALSE(done);
    runFramesUntil(done);
    ASSERT_TRUE(done);
    EXPECT_TRUE(missingAtDone.empty()) << missingAtDone.size() << " not loaded when done ran";
    bool reported = false;
    // The missing picture has to be reported in the log, yet it must not hold up the callback.
    for (const auto& line : lines_) reported |= line.find("chat.png") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(AssetHelperTest, LoadSplashAddsTheSplashFramesBeforeDone) {
    writePicture((dir_ / "game_bg.jpg").string(), 4, 4, 10, 20, 30);
    writeSheet(dir_, "splash", {"logo.png"});
    bool done = false, framesThere = false;
    AssetHelper::shared()->loadSplash([&] {
        done = true;
        // Sampled at the moment of the callback, so frames that were added afterwards would not
        // count.
        framesThere = engine::SpriteFrameCache::shared().getSpriteFrameByName("logo.png") != nullptr;
    });
    runFramesUntil(done);
    ASSERT_TRUE(done);
    EXPECT_TRUE(framesThere);
}

TEST_F(AssetHelperTest, FrameAnimationTakesTheNumberedFramesInOrder) {
    writeSheet(dir_, "anim", {"coin_r_01.png", "coin_r_02.png", "coin_r_03.png", "1.png", "2.png"});
    ASSERT_TRUE(engine::SpriteFrameCache::shared().addSpriteFramesWithFile("anim.plist"));
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::shared();
    struct Case { const char* prefix; int count; std::vector<std::string> expected; } cases[] = {
        {"coin_r_0", 3, {"coin_r_01.png", "coin_r_02.png", "coin_r_03.png"}},
        {"", 2, {"1.png", "2.png"}},
        {"coin_r_0", 4, {"coin_r_01.png", "coin_r_02.png", "coin_r_03.png"}},  // the fourth is missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " x" + std::to_string(c.count));
        // Names are built as prefix, number from 1, then ".png": "coin_r_0" with a count of 3 ends
        // at "coin_r_03.png". A number without a frame is left out, so asking for 4 still gives an
        // animation, with 3 frames.
        engine::Animation* animation = AssetHelper::shared()->getFrameAnimation(c.prefix, c.count, 0.03f);
        ASSERT_NE(animation, nullptr);
        EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.03f);
        EXPECT_EQ(animation->getLoops(), 1u) << "played once";
        ASSERT_EQ(animation->getFrames().size(), c.expected.size());
        // Pointers are compared, so the animation must hold the cache's own frame objects, in the
        // order of their numbers.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(animation->getFrames()[i]->getSpriteFrame(), frames.getSpriteFrameByName(c.expected[i]));
    }
}
