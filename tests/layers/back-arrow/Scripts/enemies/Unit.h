// SPDX-License-Identifier: MIT
#pragma once
#include "Scripts/shared/Keys.h"
