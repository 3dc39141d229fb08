// The `quorvanta` executable's body: reads the settings, prepares the writable directory and
// the core's endpoints, picks the backend (SDL window, or headless), and runs the application
// with the screenshot recorder, the automatic stop and the autoplay attached.
#pragma once

#include <string>
#include <vector>

namespace client {

// Exit status: 0 when the run ended normally (and the autoplay, if any, is done), 1 when the
// autoplay failed or the launch failed, 2 for bad settings.
int runClient(const std::vector<std::string>& arguments);

}  // namespace client
