// SPDX-License-Identifier: MIT
#include "Scripts/enemies/Unit.h"
#include "Scripts/battle/Hud.h"
