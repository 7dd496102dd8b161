// SPDX-License-Identifier: MIT
#include "Scripts/shared/Keys.h"
