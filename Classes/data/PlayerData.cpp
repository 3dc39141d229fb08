#include "data/PlayerData.h"
