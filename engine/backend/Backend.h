// What the application's run loop needs from a platform: a window, input and lifecycle events,
// showing a frame, a clock and a way to wait. The headless backend (tests, servers of the
// tools) and the desktop backend implement it side by side.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct BackendEvent {
    enum class Type {
        QUIT,               // the window was closed or the process asked to stop
        ENTER_BACKGROUND,   // the application lost the screen
        ENTER_FOREGROUND,   // and got it back
        WINDOW_RESIZED,     // width and height in pixels
        TOUCH_BEGAN,        // id, x and y in window pixels, y downwards
        TOUCH_MOVED,
        TOUCH_ENDED,
        TOUCH_CANCELLED,
        KEY_PRESSED,        // keyCode
        KEY_RELEASED,
    };

    Type type = Type::QUIT;
    int id = 0;
    float x = 0.f;
    float y = 0.f;
    int keyCode = 0;
    int width = 0;
    int height = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Creates the window (or its stand-in) with a size in pixels; false when it cannot.
    virtual bool createWindow(const std::string& title, int width, int height) = 0;
    virtual bool hasWindow() const = 0;
    // Appends the events that arrived since the last call.
    virtual void pollEvents(std::vector<BackendEvent>& out) = 0;
    // Draws the director's running scene and notification node, and shows the frame.
    virtual void presentFrame() = 0;
    // Monotonic time in seconds.
    virtual double now() = 0;
    virtual void sleep(double seconds) = 0;
};

}  // namespace engine
