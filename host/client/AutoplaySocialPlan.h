// The autoplay plan "social" (registered in AutoplayPlans.cpp) and its social sign-in.
#pragma once

#include "Autoplay.h"

namespace client {

AutoplayPlan socialPlan();

// Start, a sign-in with the social-network account of the client's settings (choosing English
// on a first start), the home screen with the account's name and photo, its guide skipped.
AutoplayPlan socialLoginSteps();

}  // namespace client
