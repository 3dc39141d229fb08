/*
 * Holds the host pointer in an atomic, so it can be read while another thread installs, and
 * connects or clears the sound component's vibration along with it.
 */
#include "plugins/HostServices.h"

#include <atomic>

#include "data/SoundHelper.h"
#include "plugins/NativeCall.h"

namespace plugin {

namespace {
std::atomic<HostServices*> current{nullptr};
}

void HostServices::install(HostServices* services) {
    current.store(services);
    if (services != nullptr)
        SoundHelper::setVibrator([](int milliseconds) { nativecall::vibrate(milliseconds); });
    else
        SoundHelper::setVibrator({});
}

HostServices* HostServices::installed() {
    return current.load();
}

}  // namespace plugin
