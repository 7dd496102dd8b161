// SPDX-License-Identifier: MIT
#include <vector>
#include <engine/ui/Text.h>
