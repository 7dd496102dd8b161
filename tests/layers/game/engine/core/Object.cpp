// SPDX-License-Identifier: MIT
#include "Scripts/GameManager.h"
