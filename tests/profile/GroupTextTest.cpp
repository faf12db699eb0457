#include "profile/GroupText.h"
