// The autoplay plan "shop" (registered in AutoplayPlans.cpp).
#pragma once

#include "Autoplay.h"

namespace client {

AutoplayPlan shopPlan();

}  // namespace client
