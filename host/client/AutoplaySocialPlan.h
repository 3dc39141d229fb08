// The autoplay plan "social" (registered in AutoplayPlans.cpp).
#pragma once

#include "Autoplay.h"

namespace client {

AutoplayPlan socialPlan();

}  // namespace client
