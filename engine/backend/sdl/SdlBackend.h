// The desktop backend: an SDL2 window that shows the software-rendered frame scaled to the
// window, with the mouse as the touch, Escape and Backspace as the back key, and minimising
// and restoring as background and foreground. In offscreen mode (no display, tools, tests) it
// renders the same frames into a picture without opening a window.
#pragma once

#include <string>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/image/Image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace engine {

class SdlBackend : public Backend {
public:
    enum class Mode { WINDOW, OFFSCREEN };

    explicit SdlBackend(Mode mode = Mode::WINDOW);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // WINDOW mode falls back to OFFSCREEN (with a log line) when no window can be opened.
    bool createWindow(const std::string& title, int width, int height) override;
    bool hasWindow() const override { return window_ != nullptr; }
    void pollEvents(std::vector<BackendEvent>& out) override;
    void presentFrame() override;
    double now() override;
    void sleep(double seconds) override;

    Mode getMode() const { return mode_; }
    // The last presented frame.
    const Image& getFrame() const { return frame_; }
    bool saveFrame(const std::string& path) const { return frame_.saveToFile(path); }

    // One SDL event in the backend's terms (none, one or two events); public for tests.
    static void translate(const SDL_Event& event, std::vector<BackendEvent>& out, bool& mouseDown);

private:
    void closeWindow();

    Mode mode_;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool mouseDown_ = false;
    bool installedMixer_ = false;
    Image frame_;
};

}  // namespace engine
