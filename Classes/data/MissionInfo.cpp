#include "data/MissionInfo.h"
