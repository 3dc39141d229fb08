// The autoplay plan "video" (registered in AutoplayPlans.cpp).
#pragma once

#include "Autoplay.h"

namespace client {

// Logs in with `login`, watches the home screen's advertisement to its close button and checks
// that the server paid the video reward once, by exactly its offer.
AutoplayPlan videoPlan(AutoplayPlan login);

}  // namespace client
