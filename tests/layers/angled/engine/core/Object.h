#include <vector>
#include <engine/ui/Text.h>
