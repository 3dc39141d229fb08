// Screenshots: one PNG per completed screen change, numbered in order, taken once the entry
// transition is over (so the picture shows the new screen alone).
#include "ScreenshotRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"

namespace client {
namespace {

// Drives the shared Director by hand, with plain coloured scenes and chosen time steps, and checks
// which pictures the recorder writes and when. A recorder is prepared, then started, and only then
// are scenes shown, so that the first screen is caught too. mainLoop() moves the engine's clock,
// so transitions and start displays pass without real waiting. The colours let a picture tell
// which scene it shows. Director and log output are shared by the tests, so the tests that show
// scenes reset the Director before and after.
engine::Scene* colouredScene(const std::string& name, const engine::Color4B& colour) {
    engine::Scene* scene = engine::Scene::create();
    scene->setName(name);
    scene->addChild(engine::LayerColor::create(colour));
    return scene;
}

// Numbers are padded to three digits and grow beyond that. In "../etc/x y" the two dots, the
// slashes and the space each become an underscore, so a scene name cannot lead out of the folder;
// an empty name becomes "Scene".
TEST(ScreenshotRecorder, FileNamesAreNumberedAndSafe) {
    EXPECT_EQ(ScreenshotRecorder::fileName(1, "Splash"), "001-Splash.png");
    EXPECT_EQ(ScreenshotRecorder::fileName(42, "Home"), "042-Home.png");
    EXPECT_EQ(ScreenshotRecorder::fileName(1000, "Home"), "1000-Home.png");
    EXPECT_EQ(ScreenshotRecorder::fileName(3, "../etc/x y"), "003-___etc_x_y.png");
    EXPECT_EQ(ScreenshotRecorder::fileName(4, ""), "004-Scene.png");
}

TEST(ScreenshotRecorder, WritesEachScreenAfterItsEntryTransition) {
    engine::setLogToStderr(false);
    engine::Director& director = engine::Director::shared();
    director.reset();
    director.setFrameSize(engine::Size(48.f, 80.f));
    // Scales the 480 x 800 design to a tenth, which gives the 48 x 80 pictures checked below.
    director.setDesignResolutionSize(480.f, 800.f, engine::ResolutionPolicy::EXACT_FIT);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-shots-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        // Neither `dir` nor "nested" exists yet, so prepare() has to create both levels.
        ScreenshotRecorder recorder((dir / "nested").string());
        std::string error;
        ASSERT_TRUE(recorder.prepare(error)) << error;
        recorder.start();
        director.runWithScene(colouredScene("Splash", engine::Color4B(255, 0, 0, 255)));
        director.replaceScene(engine::TransitionSlideInR::create(0.3f, colouredScene("Home", engine::Color4B(0, 0, 255, 255))));
        director.mainLoop(0.f);  // the transition starts
        // A third of the 0.3 second slide has passed; the 0.25 step further down brings the sum to
        // 0.35, past its end.
        director.mainLoop(0.1f);
        EXPECT_EQ(recorder.written(), 1);  // nothing while the new screen slides in
        director.mainLoop(0.25f);
        EXPECT_EQ(recorder.written(), 2);
    }
    // Comes after the inner block, so the recorder is gone before the scenes it watched are.
    director.reset();
    engine::AutoreleasePool::current().drain();

    engine::Image splash;
    engine::Image home;
    ASSERT_TRUE(splash.initWithImageFile((dir / "nested" / "001-Splash.png").string()));
    ASSERT_TRUE(home.initWithImageFile((dir / "nested" / "002-Home.png").string()));
    ASSERT_EQ(home.getWidth(), 48);
    ASSERT_EQ(home.getHeight(), 80);
    // The whole of the home picture is the home screen's blue: no part of the old screen shows.
    for (int x : {0, 24, 47}) {
        // Row 40 is the middle one, with four bytes to a pixel: x = 24 starts at (40 * 48 + 24) *
        // 4 = 7776. The columns are both edges and the centre, as a sideways slide would leave red
        // at an edge.
        const unsigned char* pixel = home.getData() + (40 * home.getWidth() + x) * 4;
        EXPECT_EQ(pixel[0], 0) << x;
        EXPECT_EQ(pixel[2], 255) << x;
    }
    EXPECT_EQ(splash.getData()[0], 255);
    std::filesystem::remove_all(dir);
    engine::setLogToStderr(true);
}

TEST(ScreenshotRecorder, AGameScreenIsTakenOnceItsStartDisplayHasPlayed) {
    engine::setLogToStderr(false);
    engine::Director& director = engine::Director::shared();
    director.reset();
    director.setFrameSize(engine::Size(48.f, 80.f));
    director.setDesignResolutionSize(480.f, 800.f, engine::ResolutionPolicy::EXACT_FIT);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-settle-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    EXPECT_EQ(ScreenshotRecorder::settleSecondsAfterEntry("Home"), 0.f);
    const float settle = ScreenshotRecorder::settleSecondsAfterEntry("Mission");
    // The steps below are built on this value: settle - 0.5 must be a real wait, and one second
    // must be too short for a game screen.
    ASSERT_GT(settle, 2.f);
    {
        ScreenshotRecorder recorder(dir.string());
        std::string error;
        ASSERT_TRUE(recorder.prepare(error)) << error;
        recorder.start();
        director.runWithScene(colouredScene("Mission", engine::Color4B(255, 0, 0, 255)));
        director.mainLoop(0.f);
        // With a settle time of 3 this reaches 2.5 seconds, and the 0.6 below reaches 3.1, just
        // past the mark.
        director.mainLoop(settle - 0.5f);
        EXPECT_EQ(recorder.written(), 0) << "its content is still coming";
        director.mainLoop(0.6f);
        EXPECT_EQ(recorder.written(), 1);
        // A game screen left before its start display ends leaves no picture; the next is taken.
        director.replaceScene(colouredScene("Practice", engine::Color4B(0, 255, 0, 255)));
        // Practice is on screen for one second in all before Home replaces it.
        director.mainLoop(0.f);
        director.mainLoop(1.f);
        director.replaceScene(colouredScene("Home", engine::Color4B(0, 0, 255, 255)));
        director.mainLoop(0.f);
        // Home needs no settling; the long step gives a picture still pending for Practice time to
        // appear, which would make the count 3.
        director.mainLoop(settle);
        EXPECT_EQ(recorder.written(), 2);
        EXPECT_TRUE(std::filesystem::exists(dir / "001-Mission.png"));
        // Practice used up number 002 without leaving a picture, so numbers count screen changes,
        // not files.
        EXPECT_TRUE(std::filesystem::exists(dir / "003-Home.png"));
    }
    director.reset();
    engine::AutoreleasePool::current().drain();
    std::filesystem::remove_all(dir);
}

TEST(ScreenshotRecorder, AFolderThatCannotBeMadeIsReportedBeforeTheStart) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("qv-shots-file-" + std::to_string(::getpid()));
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    // The parent is a regular file, so creating the folder fails whatever the user's rights.
    ScreenshotRecorder recorder((file / "below").string());
    std::string error;
    EXPECT_FALSE(recorder.prepare(error));
    EXPECT_NE(error.find("cannot create the screenshot folder"), std::string::npos) << error;
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace client
