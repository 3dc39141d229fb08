// Umbrella header of the engine's scene module: nodes, scenes, transitions and the director.
#pragma once

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
