// The desktop backend without a display: SDL events become touches, the back key and
// lifecycle changes; frames of the running scene are drawn at the window's size, offscreen or
// in a window of SDL's dummy video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/base/Log.h"
#include "engine/input/EventKeyboard.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

using engine::BackendEvent;
using engine::SdlBackend;
using Type = engine::BackendEvent::Type;

namespace {

// Value-initialising clears the whole SDL union, so fields a test does not set, such as the window
// id and click count, read as 0 and not as stack garbage.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// `repeat` is SDL's own field: non-zero marks a key-down sent because the key is being held, not a
// new press.
SDL_Event key(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat;
    return e;
}

SDL_Event window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Reduces events to their types so that one comparison checks the number, kind and order of the
// events together.
std::vector<Type> typesOf(const std::vector<BackendEvent>& events) {
    std::vector<Type> out;
    for (const auto& e : events) out.push_back(e.type);
    return out;
}

}  // namespace

// Eight events go in and three come out. The first motion and the right button are dropped, the
// left press begins the touch, a second press while it is down adds nothing, the motion at 15,25
// moves it and the release ends it. The last motion and release come with nothing held and are
// dropped.
TEST(SdlBackend, MouseIsOneTouchOnlyWhileTheLeftButtonIsDown) {
    std::vector<BackendEvent> out;
    // Carried from call to call: translate reads it to tell a drag from plain motion and updates
    // it on press and release.
    bool down = false;
    for (const SDL_Event& e : {motion(1, 1), mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT),
                               mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), mouseButton(SDL_MOUSEBUTTONDOWN, 11, 20),
                               motion(15, 25), mouseButton(SDL_MOUSEBUTTONUP, 16, 26), motion(30, 30),
                               mouseButton(SDL_MOUSEBUTTONUP, 16, 26)})
        SdlBackend::translate(e, out, down);
    // ASSERT, because the checks below index `out` and would read past its end if events were
    // missing.
    ASSERT_EQ(typesOf(out), (std::vector<Type>{Type::TOUCH_BEGAN, Type::TOUCH_MOVED, Type::TOUCH_ENDED}));
    EXPECT_EQ(out[0].x, 10);
    EXPECT_EQ(out[0].y, 20) << "window pixels, y downwards";
    EXPECT_EQ(out[1].x, 15);
    EXPECT_EQ(out[2].y, 26);
    EXPECT_FALSE(down);
}

TEST(SdlBackend, EscapeAndBackspaceAreTheBackKeyAndMinimisingIsTheBackground) {
    // Each case is one event translated on its own with no button held. An empty expected list
    // means the event must produce nothing.
    struct Case { const char* name; SDL_Event event; std::vector<Type> expected; } cases[] = {
        {"escape down", key(SDL_KEYDOWN, SDLK_ESCAPE), {Type::KEY_PRESSED}},
        {"escape up", key(SDL_KEYUP, SDLK_ESCAPE), {Type::KEY_RELEASED}},
        {"backspace down", key(SDL_KEYDOWN, SDLK_BACKSPACE), {Type::KEY_PRESSED}},
        {"held key repeats are dropped", key(SDL_KEYDOWN, SDLK_ESCAPE, 1), {}},
        {"other keys are ignored", key(SDL_KEYDOWN, SDLK_a), {}},
        {"minimised", window(SDL_WINDOWEVENT_MINIMIZED), {Type::ENTER_BACKGROUND}},
        {"restored", window(SDL_WINDOWEVENT_RESTORED), {Type::ENTER_FOREGROUND}},
        {"closed", SDL_Event{SDL_QUIT}, {Type::QUIT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BackendEvent> out;
        // Fresh for each case, so that no held button can carry over from one case to the next.
        bool down = false;
        SdlBackend::translate(c.event, out, down);
        EXPECT_EQ(typesOf(out), c.expected);
        // Escape and Backspace must both arrive as KEY_BACK, on press and release alike. The other
        // event types carry no key code to check.
        for (const auto& e : out) {
            if (e.type == Type::KEY_PRESSED || e.type == Type::KEY_RELEASED) {
                EXPECT_EQ(e.keyCode, int(engine::EventKeyboard::KeyCode::KEY_BACK));
            }
        }
    }
    // Minimising with the button down cancels the touch first.
    std::vector<BackendEvent> out;
    // Stands for a left button pressed by an earlier event. The cancel must come before the
    // background event, and the flag must be cleared, so that a release arriving later no longer
    // ends a touch that was already cancelled.
    bool down = true;
    SdlBackend::translate(window(SDL_WINDOWEVENT_MINIMIZED), out, down);
    EXPECT_EQ(typesOf(out), (std::vector<Type>{Type::TOUCH_CANCELLED, Type::ENTER_BACKGROUND}));
    EXPECT_FALSE(down);
}

namespace {

// A 338 × 600 frame showing the 480 × 800 design with fixed height: a red band over the top
// quarter of the design.
void checkFrameOfBand(const engine::Image& frame) {
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_EQ(frame.getWidth(), 338);
    ASSERT_EQ(frame.getHeight(), 600);
    // Column 169 is the middle of the frame and [0] is the red channel. The scale is 600 / 800 =
    // 0.75, so the 200 design units of the band cover 150 rows: row 140 lies just inside and row
    // 160 just outside.
    EXPECT_EQ(frame.pixelAt(169, 10)[0], 255);
    EXPECT_EQ(frame.pixelAt(169, 160)[0], 0) << "design y 600..800 is the top 150 rows";
    EXPECT_EQ(frame.pixelAt(169, 140)[0], 255);
}

// Gives each test SDL's dummy drivers, a quiet log and a freshly reset Director.
class SdlFrames : public ::testing::Test {
protected:
    // The driver variables must be set before a test creates its backend, because SDL reads them
    // when it initialises video and audio.
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::setLogToStderr(false);
        // The Director is shared by the whole process, so a design size or running scene left by
        // another test would change the frames. TearDown resets it again for the same reason.
        engine::Director::shared().reset();
    }
    void TearDown() override {
        engine::Director::shared().reset();
        engine::setLogToStderr(true);
    }
    // Both tests call this after createWindow, so the fixed-height policy has a real window size
    // to work with.
    void runBandScene() {
        engine::Director& director = engine::Director::shared();
        director.setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
        engine::Scene* scene = engine::Scene::create();
        auto* band = engine::LayerColor::create(engine::Color4B(255, 0, 0, 255), 480, 200);
        // Design y points upwards: a band 200 high placed at 600 reaches the top edge at 800.
        band->setPosition(0, 600);
        scene->addChild(band);
        director.runWithScene(scene);
    }
};

}  // namespace

// Without a window the backend still draws and still reports success from createWindow;
// hasWindow() is what tells the modes apart.
TEST_F(SdlFrames, OffscreenModeDrawsTheRunningSceneAtTheWindowSize) {
    SdlBackend backend(SdlBackend::Mode::OFFSCREEN);
    ASSERT_TRUE(backend.createWindow("Quorvanta", 338, 600));
    EXPECT_FALSE(backend.hasWindow());
    runBandScene();
    // Fixed height keeps 800 units over 600 pixels, so the width becomes 338 / 0.75 = 450.67 units
    // instead of the designed 480.
    EXPECT_NEAR(engine::Director::shared().getWinSize().width, 450.67f, 0.01f);
    // Draws the frame that getFrame then hands out, so it has to come first.
    backend.presentFrame();
    checkFrameOfBand(backend.getFrame());
    std::vector<BackendEvent> none;
    backend.pollEvents(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(SdlFrames, WindowModeOnTheDummyDriverPresentsTheSameFrame) {
    {
        // The inner block destroys this backend at its closing brace, which lets the check after
        // it see what the shared audio engine falls back to.
        SdlBackend withSound(SdlBackend::Mode::WINDOW);
        ASSERT_TRUE(withSound.createWindow("Quorvanta", 338, 600));
        // createWindow can succeed without a window, so the sound check applies only when one was
        // opened.
        if (withSound.hasWindow()) {
            // A pointer dynamic_cast yields null for another backend type, which turns the type
            // test into a plain comparison.
            EXPECT_NE(dynamic_cast<engine::MixerAudioBackend*>(&engine::AudioEngine::shared().getBackend()), nullptr)
                << "a desktop window comes with sound";
        }
    }
    EXPECT_NE(dynamic_cast<engine::RecordingAudioBackend*>(&engine::AudioEngine::shared().getBackend()), nullptr)
        << "closing the backend closes the sound device";
    // A second backend in the same process also shows that SDL can be started again after the
    // first was closed.
    SdlBackend backend(SdlBackend::Mode::WINDOW);
    ASSERT_TRUE(backend.createWindow("Quorvanta", 338, 600));
    runBandScene();
    backend.presentFrame();
    checkFrameOfBand(backend.getFrame());
    if (backend.hasWindow()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        std::vector<BackendEvent> events;
        backend.pollEvents(events);
        bool sawQuit = false;
        // The queue may also hold events that SDL sent when the window opened, so the quit is
        // searched for and not expected to be alone.
        for (const auto& e : events) sawQuit |= e.type == Type::QUIT;
        EXPECT_TRUE(sawQuit);
    }
    double t0 = backend.now();
    // Equality is allowed because two calls in a row may read the same clock tick.
    EXPECT_GE(backend.now(), t0);
}
