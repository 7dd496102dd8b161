#include "Scripts/GameManager.h"
