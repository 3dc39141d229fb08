// The guides' shared step engine, driven over the real home screen by a small guide of two steps
// whose layout the test writes: steps by taps and only while a step waits, the lit window over
// each explained control, the back key ending the guide even mid-animation, and the host screen
// taking taps again once the layer is gone.
#include "Classes/scenes/ScreenTestFixture.h"

#include <fstream>

#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/input/EventKeyboard.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/InputDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "scenes/HomeScene.h"
#include "scenes/ScreenRouter.h"
#include "scenes/SplashScene.h"
#include "tutorial/HelperLayer.h"

using namespace screentest;
using engine::automation::screen::find;
using engine::automation::screen::isShown;

namespace {

constexpr char PROBE_LAYOUT[] = R"({
 "kind": "Node", "name": "probetut", "size": [480, 800],
 "children": [
  {"kind": "Layout", "name": "guidelo", "sizePercent": [1, 1], "children": [
   {"kind": "Node", "name": "onenode", "position": [240, 500], "children": [
    {"kind": "Text", "name": "onetxt", "fontSize": 20, "text": "", "size": [300, 40]}]},
   {"kind": "Node", "name": "twonode", "position": [240, 300], "children": [
    {"kind": "Text", "name": "twotxt", "fontSize": 20, "text": "", "size": [300, 40]}]}
  ]}
 ]
})";

// start -> one (the challenge button) -> two (the practice button) -> end.
class ProbeGuide : public HelperLayer {
public:
    enum : int8_t { START, ONE, TWO, END };

    static ProbeGuide* create(engine::Node* host) { return initialized(new ProbeGuide(), host); }

    bool init() override {
        if (!initWithLayout("probetut.csb", "guidelo", {START, ONE, TWO, END}))
            return false;
        one = takeStepNode("onenode", "onetxt", "TUT_HOME_BUTTON_CHALLENGE");
        two = takeStepNode("twonode", "twotxt", "TUT_HOME_BUTTON_PRATICE");
        window = addWindow("bg_ranking.png");
        return true;
    }

    engine::Node* control(const char* name) const { return find(name); }

    void showStep(int8_t step) override {
        shown.push_back(step);
        switch (step) {
            case START:
                placeWindowOnto(window, control("challenge"));
                runStart({}, [this] { requestStep(ONE); });
                break;
            case ONE:
                moveWindowOnto(window, control("challenge"));
                showStepNode(one);
                break;
            case TWO:
                hidePreviousText(one);
                moveWindowOnto(window, control("practice"));
                showStepNode(two);
                break;
            case END:
                ended = true;
                fadeAwayAndRemove();
                break;
        }
    }

    using HelperLayer::areaOf;

    engine::Node* one = nullptr;
    engine::Node* two = nullptr;
    engine::Sprite* window = nullptr;
    std::vector<int8_t> shown;
    bool ended = false;
};

class HelperLayerTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        {
            std::ofstream file(writable / "probetut.json");
            file << PROBE_LAYOUT;
        }
        auto paths = engine::FileUtils::shared().getSearchPaths();
        paths.push_back(writable.string() + "/");
        engine::FileUtils::shared().setSearchPaths(paths);
    }

    // A returning device player on the real home screen, with the probe guide added over it.
    void openGuide() {
        installLanguage(2);
        storeAccount(2, qozuser::PlayerData::LOGIN_DEVICE);
        startSplash(SplashScene::LOAD_RESOURCE);
        ASSERT_TRUE(driver.waitScreen(screens::HOME)) << driver.failure();
        advance(0.5f);
        engine::Scene* scene = engine::Director::shared().getRunningScene();
        HomeScene* home = nullptr;
        for (engine::Node* child : scene->getChildren())
            if ((home = dynamic_cast<HomeScene*>(child)) != nullptr)
                break;
        ASSERT_NE(home, nullptr);
        guide = ProbeGuide::create(home);
        ASSERT_NE(guide, nullptr);
        guide->retain();
        home->addChild(guide, 100);
    }

    void TearDown() override {
        if (guide != nullptr)
            guide->release();
        ScreenTest::TearDown();
    }

    // Lets frames pass until the guide waits for a tap.
    void untilWaiting() {
        ASSERT_TRUE(driver.waitUntil(
            "the guide waits for a tap", [this] { return guide->isWaitingForTap(); }, 5))
            << driver.failure();
    }

    // A tap in the middle of the guide, as a player taps anywhere.
    void tapGuide() { ASSERT_TRUE(driver.tap("guidelo")) << driver.failure(); }

    static bool near(float a, float b) { return std::abs(a - b) < 0.5f; }

    ProbeGuide* guide = nullptr;
};

}  // namespace

TEST_F(HelperLayerTest, StepsFollowTapsOnlyWhileAStepWaits) {
    openGuide();
    // The start step needs no tap: the dimmer fades in and the first step follows by itself.
    advance(FRAME);
    EXPECT_EQ(guide->getStep(), ProbeGuide::START);
    EXPECT_LT(guide->getDimmer()->getOpacity(), 60);
    advance(0.25f);
    EXPECT_EQ(guide->getDimmer()->getOpacity(), HelperLayer::DIMMER_START_ALPHA);
    EXPECT_EQ(guide->getStep(), ProbeGuide::ONE);

    // The text fades in after its wait; taps before that change nothing.
    EXPECT_EQ(guide->getRequest(), HelperLayer::BUSY);
    tapGuide();
    advance(FRAME);
    EXPECT_EQ(guide->getStep(), ProbeGuide::ONE);
    untilWaiting();
    EXPECT_TRUE(isShown(guide->one));
    EXPECT_EQ(guide->one->getOpacity(), 255);
    EXPECT_FALSE(guide->two->isVisible());

    // The lit window lies over the explained control, scaled to its size.
    const engine::Rect challenge = guide->areaOf(find("challenge"));
    const engine::Size frame = guide->window->getContentSize();
    EXPECT_TRUE(near(guide->window->getPositionX(), challenge.origin.x + challenge.size.width / 2));
    EXPECT_TRUE(near(guide->window->getPositionY(), challenge.origin.y + challenge.size.height / 2));
    EXPECT_NEAR(guide->window->getScaleX(), challenge.size.width / frame.width, 0.01);
    EXPECT_NEAR(guide->window->getScaleY(), challenge.size.height / frame.height, 0.01);

    // A tap on a home button while the guide shows reaches the guide, not the button.
    EXPECT_FALSE(engine::automation::screen::tapCentre(dynamic_cast<engine::ui::Widget*>(find("practice"))));

    tapGuide();
    advance(FRAME);
    EXPECT_EQ(guide->getStep(), ProbeGuide::TWO);
    untilWaiting();
    EXPECT_FALSE(guide->one->isVisible());
    EXPECT_TRUE(isShown(guide->two));
    const engine::Rect practice = guide->areaOf(find("practice"));
    EXPECT_TRUE(near(guide->window->getPositionY(), practice.origin.y + practice.size.height / 2));

    tapGuide();
    advance(FRAME);
    EXPECT_EQ(guide->getStep(), ProbeGuide::END);
    EXPECT_EQ(guide->shown,
              (std::vector<int8_t>{ProbeGuide::START, ProbeGuide::ONE, ProbeGuide::TWO, ProbeGuide::END}));
    advance(0.4f);
    EXPECT_EQ(guide->getParent(), nullptr);
    // The home screen takes taps again.
    EXPECT_TRUE(engine::automation::screen::isTouchable(find("practice")));
}

// The back key ends the guide at once, also while a step's animation runs, and the home screen's
// own back key (the exit window) does not see the press.
TEST_F(HelperLayerTest, TheBackKeyLeavesTheGuideEvenMidAnimation) {
    openGuide();
    int homeSawBack = 0;
    auto* spy = engine::EventListenerKeyboard::create();
    spy->onKeyReleased = [&homeSawBack](engine::EventKeyboard::KeyCode code, engine::Event*) {
        if (code == engine::EventKeyboard::KeyCode::KEY_BACK)
            ++homeSawBack;
    };
    engine::Director::shared().getEventDispatcher()->addEventListenerWithSceneGraphPriority(spy, guide->getScene());
    advance(0.3f);
    ASSERT_EQ(guide->getStep(), ProbeGuide::ONE);
    ASSERT_EQ(guide->getRequest(), HelperLayer::BUSY);
    engine::InputDispatcher::shared().backKey();
    advance(FRAME);
    EXPECT_TRUE(guide->ended);
    EXPECT_EQ(homeSawBack, 0);
    // The first step's fade finishing late does not bring the guide back to waiting.
    advance(0.6f);
    EXPECT_EQ(guide->getParent(), nullptr);
    EXPECT_FALSE(guide->isWaitingForTap());
    EXPECT_EQ(guide->shown.back(), ProbeGuide::END);
    EXPECT_TRUE(engine::automation::screen::isTouchable(find("challenge")));
    engine::InputDispatcher::shared().backKey();
    EXPECT_EQ(homeSawBack, 1);
}
