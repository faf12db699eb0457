#pragma once

#include "survey/FormatSettings.h"

// Reads the user's regional date and time settings from the operating system:
// on Linux the process's time locale (LC_TIME), on Windows the user's locale.
// Cheap enough to call again whenever the system announces a change.
TFormatSettings ReadRegionalSettings();

#if !defined(_WIN32)
// The settings of a named installed locale ("ru_RU.UTF-8"); false when the
// locale is not installed.
bool ReadLocaleSettings(const char *localeName, TFormatSettings &settings);
#endif
