// <windows.h> first, then the toolkit stand-ins and the OS declarations the
// window code sees: they must not collide. Compiling this is the check.
#include <windows.h>

#include "platform/toolkit/Toolkit.h"

static_assert(VkTab == VK_TAB && VkReturn == VK_RETURN && VkEscape == VK_ESCAPE && VkSpace == VK_SPACE);
static_assert(sizeof(WORD) == 2);
