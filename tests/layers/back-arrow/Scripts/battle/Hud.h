// SPDX-License-Identifier: MIT
#pragma once
#include "Scripts/enemies/Unit.h"
