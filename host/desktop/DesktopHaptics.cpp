/*
 * Drives one rumble device through SDL and falls back to a log line. open() can be repeated, as it
 * first closes what it held, and device_ is set only once the device is ready to rumble, so
 * vibrate() needs no other test. In a build without SDL the same methods remain and only the
 * logging is left.
 */
#include "DesktopHaptics.h"

#include "engine/base/Log.h"

#if QV_WITH_SDL
#include <SDL.h>
#endif

namespace desktophost {

DesktopHaptics::~DesktopHaptics() {
    close();
}

bool DesktopHaptics::open(bool useDevices) {
    close();
#if QV_WITH_SDL
    if (!useDevices)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        engine::log("desktop host: no haptic support: %s", SDL_GetError());
        return false;
    }
    // Noted before the search for a device, so that close() ends the subsystem even when none is
    // found.
    subsystemStarted_ = true;
    if (SDL_NumHaptics() < 1)
        return false;
    SDL_Haptic* haptic = SDL_HapticOpen(0);
    if (haptic == nullptr || SDL_HapticRumbleInit(haptic) != 0) {
        engine::log("desktop host: haptic device 0 cannot rumble: %s", SDL_GetError());
        if (haptic != nullptr)
            SDL_HapticClose(haptic);
        return false;
    }
    device_ = haptic;
    return true;
#else
    (void)useDevices;
    return false;
#endif
}

void DesktopHaptics::vibrate(int milliseconds) {
#if QV_WITH_SDL
    if (device_ != nullptr &&
        SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(device_), 0.75f, static_cast<Uint32>(milliseconds)) == 0)
        return;
#endif
    engine::log("desktop host: vibrate %d ms (no haptic device)", milliseconds);
}

void DesktopHaptics::close() {
#if QV_WITH_SDL
    // The device is closed before the subsystem it belongs to; resetting both fields makes a
    // repeated close() harmless.
    if (device_ != nullptr)
        SDL_HapticClose(static_cast<SDL_Haptic*>(device_));
    if (subsystemStarted_)
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
#endif
    device_ = nullptr;
    subsystemStarted_ = false;
}

}  // namespace desktophost
