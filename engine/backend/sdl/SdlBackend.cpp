/*
 * Shows the game in an SDL window and falls back to drawing into a picture when there is none.
 * Each presentFrame renders into frame_ first, and only when a texture exists is that picture
 * copied to the window, so both modes share one drawing path. createWindow has to come first,
 * since it sizes frame_ and starts the video subsystem that pollEvents checks for. Input goes
 * through translate, which keeps no state except the caller's mouseDown flag.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/input/EventKeyboard.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"

namespace engine {

SdlBackend::SdlBackend(Mode mode) : mode_(mode) {}

SdlBackend::~SdlBackend() {
    // The sound device was opened with the window; closing it stops the mixer's thread too.
    if (installedMixer_) AudioEngine::shared().setBackend(nullptr);
    closeWindow();
}

// Also clears up after a createWindow that got only part of the way, so each handle is tested on
// its own. The texture belongs to the renderer and the renderer to the window, hence the order.
// The resets make a second call do nothing.
void SdlBackend::closeWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

bool SdlBackend::createWindow(const std::string& title, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Both modes need the frame size and the picture, so they are set before the mode is looked
    // at.
    Director::shared().setFrameSize(Size(float(width), float(height)));
    frame_.reset(width, height);
    if (mode_ == Mode::OFFSCREEN) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("SdlBackend: no display (%s); drawing offscreen", SDL_GetError());
        mode_ = Mode::OFFSCREEN;
        return true;
    }
    // Records that one SDL_QuitSubSystem call is owed, which closeWindow makes.
    videoStarted_ = true;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    // One test covers all three steps: without a window there is no renderer, and without a
    // renderer no texture.
    if (!texture_) {
        log("SdlBackend: cannot open a %dx%d window (%s); drawing offscreen", width, height, SDL_GetError());
        // Comes after the log line, because the SDL calls in here could replace the error text.
        closeWindow();
        mode_ = Mode::OFFSCREEN;
        return true;
    }
    // Sound only where there is a desktop; otherwise the silent output stays.
    if (auto mixer = MixerAudioBackend::open([](const std::string& name) {
            return FileUtils::shared().fullPathForFilename(name);
        })) {
        AudioEngine::shared().setBackend(std::move(mixer));
        // Lets the destructor reset the audio engine only when this object gave it a mixer.
        installedMixer_ = true;
    }
    return true;
}

void SdlBackend::translate(const SDL_Event& event, std::vector<BackendEvent>& out, bool& mouseDown) {
    BackendEvent e;
    switch (event.type) {
        case SDL_QUIT:
            e.type = BackendEvent::Type::QUIT;
            out.push_back(e);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_HIDDEN) {
                if (mouseDown) {
                    // A finger cannot stay down on a window that went away.
                    mouseDown = false;
                    BackendEvent cancel;
                    cancel.type = BackendEvent::Type::TOUCH_CANCELLED;
                    // The cancel carries the default id 0, the same as every mouse touch, and goes
                    // out before the background event.
                    out.push_back(cancel);
                }
                e.type = BackendEvent::Type::ENTER_BACKGROUND;
                out.push_back(e);
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN) {
                e.type = BackendEvent::Type::ENTER_FOREGROUND;
                out.push_back(e);
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                e.type = BackendEvent::Type::WINDOW_RESIZED;
                e.width = event.window.data1;
                e.height = event.window.data2;
                out.push_back(e);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A press while the button already counts as down is dropped, so a touch cannot begin
            // twice.
            if (event.button.button != SDL_BUTTON_LEFT || mouseDown) break;
            mouseDown = true;
            e.type = BackendEvent::Type::TOUCH_BEGAN;
            e.x = float(event.button.x);
            e.y = float(event.button.y);
            out.push_back(e);
            break;
        case SDL_MOUSEMOTION:
            // Movement without the button held is mere hovering, which has no counterpart in
            // touches.
            if (!mouseDown) break;
            e.type = BackendEvent::Type::TOUCH_MOVED;
            e.x = float(event.motion.x);
            e.y = float(event.motion.y);
            out.push_back(e);
            break;
        case SDL_MOUSEBUTTONUP:
            // After a cancel the flag is already false, so the late release of the button does not
            // end the same touch again.
            if (event.button.button != SDL_BUTTON_LEFT || !mouseDown) break;
            mouseDown = false;
            e.type = BackendEvent::Type::TOUCH_ENDED;
            e.x = float(event.button.x);
            e.y = float(event.button.y);
            out.push_back(e);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SDL_Keycode key = event.key.keysym.sym;
            if (key != SDLK_ESCAPE && key != SDLK_BACKSPACE && key != SDLK_AC_BACK) break;
            // A held key makes SDL send repeated key-down events; only the first one counts as a
            // press.
            if (event.type == SDL_KEYDOWN && event.key.repeat) break;
            e.type = event.type == SDL_KEYDOWN ? BackendEvent::Type::KEY_PRESSED : BackendEvent::Type::KEY_RELEASED;
            e.keyCode = int(EventKeyboard::KeyCode::KEY_BACK);
            out.push_back(e);
            break;
        }
        default:
            break;
    }
}

void SdlBackend::pollEvents(std::vector<BackendEvent>& out) {
    // Without the video subsystem, offscreen mode reports no events at all.
    if (!videoStarted_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) translate(event, out, mouseDown_);
}

void SdlBackend::presentFrame() {
    utils::renderFrame(frame_);
    if (!texture_) return;
    // The last argument is the length of a row in bytes, four per pixel: 2560 for a frame 640
    // wide.
    SDL_UpdateTexture(texture_, nullptr, frame_.getData(), frame_.getWidth() * 4);
    SDL_RenderClear(renderer_);
    // Null rectangles mean the whole texture onto the whole window, so a resized window gets a
    // scaled picture.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

double SdlBackend::now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

void SdlBackend::sleep(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace engine
