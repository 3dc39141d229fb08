// Umbrella header of the engine's platform module: files, property lists, preferences, the
// application object and the backend interface.
#pragma once

#include "engine/backend/Backend.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "engine/platform/UserDefault.h"
