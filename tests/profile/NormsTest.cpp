#include "profile/Norms.h"
