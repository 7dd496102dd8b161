// SPDX-License-Identifier: MIT
#include "engine/ui/Text.h"
