// The autoplay against real scenes, buttons and transitions on a hand-advanced main loop: it
// taps through the input dispatcher, waits for screens, reports each change and names what it
// was waiting for when a time-out passes.
#include "Autoplay.h"

#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
#include "engine/ui/Button.h"

namespace client {
namespace {

// Plays Autoplay plans against small hand-built scenes, with game time moved on by explicit
// director frames. startPlan creates the driver with callbacks that collect its report lines and
// its final result, and runFor steps the main loop until the plan ends or the time is used up.
// Tests start the plan, run a scene whose nodes carry the names the plan looks for, and then
// compare taps, lines and results. Frames have a fixed length, so time-outs do not depend on the
// speed of the machine.
constexpr float FRAME = 1.f / 60.f;

engine::Scene* namedScene(const std::string& name) {
    engine::Scene* scene = engine::Scene::create();
    // Plans recognise a screen by this name, and it is also the text reported after "screen: ".
    scene->setName(name);
    return scene;
}

// A start screen like the game's: a panel holding the play-now button, which slides to Home.
engine::Scene* splashWithButton(int* taps, bool buttonShown = true) {
    engine::Scene* splash = namedScene("Splash");
    engine::Node* panel = engine::Node::create();
    // The names of panel and button form the path "Panel_1/Button_2" that the tap steps look up,
    // so renaming either breaks the plans.
    panel->setName("Panel_1");
    splash->addChild(panel);
    engine::ui::Button* button = engine::ui::Button::create();
    button->setName("Button_2");
    button->setContentSize(engine::Size(200.f, 80.f));
    button->setPosition(engine::Vec2(240.f, 300.f));
    button->setVisible(buttonShown);
    // Keeps the caller's raw pointer, so the counter must stay alive for as long as the button can
    // be clicked.
    button->addClickEventListener([taps](engine::Ref*) {
        ++*taps;
        // The slide puts a transition between the two screens for 0.3 seconds. The reports must
        // still name Splash and Home once each, with no line for the transition.
        engine::Director::shared().replaceScene(engine::TransitionSlideInR::create(0.3f, namedScene("Home")));
    });
    panel->addChild(button);
    return splash;
}

class AutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        resetDirector();
    }
    // Kept apart from SetUp because a test that goes through several cases in one body needs a new
    // director for each of them.
    void resetDirector() {
        engine::Director::shared().reset();
        engine::Director::shared().setFrameSize(engine::Size(480.f, 800.f));
        // Frame and design size are both 480 by 800, so a point in the scene and the same point on
        // the screen have equal coordinates and taps need no scaling.
        engine::Director::shared().setDesignResolutionSize(480.f, 800.f, engine::ResolutionPolicy::EXACT_FIT);
    }
    void TearDown() override {
        // The driver advances with the director's main loop, so it goes before the director is
        // reset. The pool is drained last, to let go of autoreleased objects the scenes left
        // behind.
        autoplay.reset();
        engine::Director::shared().reset();
        engine::AutoreleasePool::current().drain();
        // The log setting is global to the process, so it is put back for tests that follow.
        engine::setLogToStderr(true);
    }

    void startPlan(AutoplayPlan plan) {
        // The callbacks append to members of the fixture. A test that starts a second plan has to
        // clear lines and finished first, or the earlier reports stay in front.
        autoplay = std::make_unique<Autoplay>(
            std::move(plan), [this](const std::string& line) { lines.push_back(line); },
            [this](Autoplay::Result result) { finished.push_back(result); });
        autoplay->start();
    }
    // Runs frames until the autoplay ends or `seconds` of game time have passed.
    void runFor(float seconds) {
        // Five seconds come to about 300 frames, but the loop stops as soon as the result is no
        // longer RUNNING, so a generous limit costs nothing when a plan ends early.
        for (float t = 0.f; t < seconds && autoplay->result() == Autoplay::Result::RUNNING; t += FRAME) {
            engine::Director::shared().mainLoop(FRAME);
        }
    }

    std::unique_ptr<Autoplay> autoplay;
    std::vector<std::string> lines;
    std::vector<Autoplay::Result> finished;
};

TEST_F(AutoplayTest, LoginPlanTapsPlayNowAndReportsEachScreenOnce) {
    int taps = 0;
    // The plan starts before there is a scene, so its first step has to wait for Splash to appear.
    startPlan(autoplayPlans().at("login"));
    engine::Director::shared().runWithScene(splashWithButton(&taps));
    runFor(5.f);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"screen: Splash", "screen: Home", "autoplay: done"}));
    EXPECT_EQ(finished, std::vector<Autoplay::Result>{Autoplay::Result::DONE});
}

TEST_F(AutoplayTest, StoredAccountReachingHomeByItselfNeedsNoTap) {
    int taps = 0;
    startPlan(autoplayPlans().at("login"));
    // The login buttons never show: the screen logs in by itself and goes home after a while.
    engine::Director::shared().runWithScene(splashWithButton(&taps, false));
    // Sixty frames make one second in which the button stays hidden. The tap step must keep
    // waiting through it, neither tapping nor failing.
    for (int frame = 0; frame < 60; ++frame) {
        engine::Director::shared().mainLoop(FRAME);
    }
    engine::Director::shared().replaceScene(engine::TransitionSlideInR::create(0.3f, namedScene("Home")));
    runFor(5.f);
    EXPECT_EQ(taps, 0);
    // The same lines as after a real tap: reaching Home satisfies the step whichever way it came
    // about.
    EXPECT_EQ(lines, (std::vector<std::string>{"screen: Splash", "screen: Home", "autoplay: done"}));
}

// The driver's taps go only to a node a person could tap; the plan waits and names the reason.
TEST_F(AutoplayTest, HiddenOrDisabledNodesAreNotTapped) {
    // One case changes the button itself and the other its parent, because a button that is
    // visible in its own right cannot be seen inside a hidden panel.
    const struct {
        const char* name;
        std::function<void(engine::ui::Button*)> arrange;
        const char* why;
    } cases[] = {
        {"disabled", [](engine::ui::Button* button) { button->setEnabled(false); }, "(disabled)"},
        {"hidden panel", [](engine::ui::Button* button) { button->getParent()->setVisible(false); }, "(hidden)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetDirector();
        lines.clear();
        finished.clear();
        int taps = 0;
        // Each step may wait one second, so the five seconds given to runFor below are enough for
        // the tap step to time out.
        startPlan({AutoplayStep::awaitScreen("Splash", 1.f), AutoplayStep::tap("Splash", "Panel_1/Button_2", 1.f)});
        engine::Scene* splash = splashWithButton(&taps);
        auto* button = static_cast<engine::ui::Button*>(splash->getChildByName("Panel_1")->getChildByName("Button_2"));
        c.arrange(button);
        engine::Director::shared().runWithScene(splash);
        runFor(5.f);
        EXPECT_EQ(taps, 0);
        // One entry exactly: the finish callback must not be called again after the failure.
        ASSERT_EQ(finished, std::vector<Autoplay::Result>{Autoplay::Result::FAILED});
        EXPECT_NE(lines.back().find(c.why), std::string::npos) << lines.back();
    }
}

struct TimeoutCase {
    const char* name;
    AutoplayStep step;
    // The message without its "autoplay: failed: " prefix, which the test adds before comparing
    // the whole line.
    const char* reason;
};

// Test listings show the case name, not the bytes of the case.
void PrintTo(const TimeoutCase& c, std::ostream* out) {
    *out << c.name;
}

class AutoplayTimeout : public AutoplayTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(AutoplayTimeout, FailsNamingWhatItAwaited) {
    int taps = 0;
    // The added first step is met at once by the Splash scene, so the failure comes from the
    // case's own step.
    startPlan({AutoplayStep::awaitScreen("Splash", 1.f), GetParam().step});
    // The button is hidden for all cases, which is why both tap messages end in "(hidden)".
    engine::Director::shared().runWithScene(splashWithButton(&taps, false));
    // Ten seconds are well over the longest limit among the cases, 3.0 seconds.
    runFor(10.f);
    ASSERT_EQ(finished, std::vector<Autoplay::Result>{Autoplay::Result::FAILED});
    EXPECT_EQ(lines.back(), std::string("autoplay: failed: ") + GetParam().reason);
}

// The step's limit appears in the message with one decimal, so 2.f reads "2.0 s". The case names
// become part of the test names, where GoogleTest allows no spaces or punctuation, so they are
// single words.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoplayTimeout,
    ::testing::Values(TimeoutCase{"Screen", AutoplayStep::awaitScreen("Home", 2.f),
                                  "timed out after 2.0 s waiting for screen \"Home\" on screen \"Splash\" "
                                  "(screen \"Splash\" shown)"},
                      TimeoutCase{"Tap", AutoplayStep::tap("Splash", "Panel_1/Button_2", 1.5f),
                                  "timed out after 1.5 s waiting for tap on \"Panel_1/Button_2\" of screen "
                                  "\"Splash\" on screen \"Splash\" (hidden)"},
                      TimeoutCase{"TapUnlessScreen", AutoplayStep::tapUnlessScreen("Panel_1/Button_2", "Home", 3.f),
                                  "timed out after 3.0 s waiting for tap on \"Panel_1/Button_2\" or screen "
                                  "\"Home\" on screen \"Splash\" (hidden)"}),
    [](const ::testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.name); });

TEST_F(AutoplayTest, EveryRegisteredPlanStartsAtTheSplashScreen) {
    for (const std::string& name : autoplayPlanNames()) {
        // at() throws for a name without a plan, so this also checks that each listed name is
        // really registered.
        const AutoplayPlan& plan = autoplayPlans().at(name);
        ASSERT_FALSE(plan.empty()) << name;
        EXPECT_EQ(plan.front().kind, AutoplayStep::Kind::AWAIT_SCREEN) << name;
        EXPECT_EQ(plan.front().screen, "Splash") << name;
    }
}

}  // namespace
}  // namespace client

namespace client {
namespace {

// A quiz screen like the offline game's: two answer buttons that lock for a moment after each
// tap, and a result button that comes after the third answer.
struct Quiz {
    // Plain pointers into the scene's tree. The struct owns none of these nodes.
    engine::Scene* scene = nullptr;
    engine::ui::Button* answers[2] = {};
    engine::ui::Button* result = nullptr;
    std::vector<float> tappedAt;
    // Game time as counted by the test's own loop, in seconds. The click handlers copy it into
    // tappedAt.
    float now = 0.f;
};

engine::ui::Button* quizButton(engine::Scene* scene, const char* name, float y) {
    engine::ui::Button* button = engine::ui::Button::create();
    button->setName(name);
    button->setContentSize(engine::Size(200.f, 60.f));
    // The callers pass heights at least 100 apart for buttons 60 high, so no two overlap and a tap
    // can hit just one.
    button->setPosition(engine::Vec2(240.f, y));
    scene->addChild(button);
    return button;
}

TEST_F(AutoplayTest, AnswersAfterReadingUntilTheResultComes) {
    Quiz quiz;
    quiz.scene = namedScene("Practice");
    quiz.answers[0] = quizButton(quiz.scene, "Button_1", 500.f);
    quiz.answers[1] = quizButton(quiz.scene, "Button_1_0", 400.f);
    quiz.result = quizButton(quiz.scene, "backbtn", 200.f);
    // The step ends when this button can be seen, so it must start hidden.
    quiz.result->setVisible(false);
    for (engine::ui::Button* answer : quiz.answers) {
        answer->addClickEventListener([&quiz](engine::Ref*) {
            quiz.tappedAt.push_back(quiz.now);
            // One tap locks both buttons. The driver then has to wait until the loop below unlocks
            // them instead of tapping the other answer.
            for (engine::ui::Button* b : quiz.answers)
                b->setTouchEnabled(false);
            if (quiz.tappedAt.size() == 3)
                quiz.result->setVisible(true);
        });
    }
    // The 0.5 is the reading time before each tap and the 10 is the limit for the whole step.
    startPlan({AutoplayStep::awaitScreen("Practice", 1.f),
               AutoplayStep::tapAnyUntil("Practice", {"Button_1", "Button_1_0"}, 0.5f, "backbtn", 10.f)});
    engine::Director::shared().runWithScene(quiz.scene);
    for (int frame = 0; frame < 600 && autoplay->result() == Autoplay::Result::RUNNING; ++frame) {
        // Time moves before the frame runs, so a click during mainLoop stores the time of its own
        // frame.
        quiz.now += FRAME;
        // The next question comes a second after each answer.
        if (!quiz.tappedAt.empty() && quiz.now - quiz.tappedAt.back() > 1.f && quiz.tappedAt.size() < 3)
            for (engine::ui::Button* b : quiz.answers)
                b->setTouchEnabled(true);
        engine::Director::shared().mainLoop(FRAME);
    }
    ASSERT_EQ(quiz.tappedAt.size(), 3u);
    // Each answer waited its reading time once the buttons took touches.
    EXPECT_GE(quiz.tappedAt[0], 0.5f - FRAME);
    // One second locked plus half a second of reading makes 1.5. One frame is allowed for
    // rounding, so about 1.483 seconds still passes.
    EXPECT_GE(quiz.tappedAt[1] - quiz.tappedAt[0], 1.5f - FRAME);
    EXPECT_EQ(finished, std::vector<Autoplay::Result>{Autoplay::Result::DONE});

    // Without the result the step fails naming what it waited for.
    lines.clear();
    finished.clear();
    // Hides the result again so the new step cannot end at once. The third answer left the buttons
    // locked and runFor never unlocks them, so the step can only time out.
    quiz.result->setVisible(false);
    startPlan({AutoplayStep::tapAnyUntil("Practice", {"Button_1"}, 0.5f, "backbtn", 1.f)});
    runFor(2.f);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "autoplay: failed: timed out after 1.0 s waiting for \"backbtn\" after answering on screen \"Practice\"");
}

TEST_F(AutoplayTest, TheOfflinePlansAreRegistered) {
    for (const char* name : {"practice", "mission"}) {
        ASSERT_EQ(autoplayPlans().count(name), 1u) << name;
        const AutoplayPlan& plan = autoplayPlans().at(name);
        // Checks the end of the plan, where the player must be back at Home. The start is covered
        // by the test over all registered plans.
        EXPECT_EQ(plan.back().screen, "Home") << name;
    }
}

}  // namespace
}  // namespace client
