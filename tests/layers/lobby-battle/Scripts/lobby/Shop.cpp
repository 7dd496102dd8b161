// SPDX-License-Identifier: MIT
#include "Scripts/shared/Keys.h"
#include "Scripts/battle/Hud.h"
