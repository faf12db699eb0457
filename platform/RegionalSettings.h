#pragma once

#include "survey/FormatSettings.h"

// Reads the user's regional date and time settings from the operating system:
// on Linux the process's time locale (LC_TIME), on Windows the user's locale.
// Cheap enough to call again whenever the system announces a change.
TFormatSettings ReadRegionalSettings();

// The settings of a named locale: an installed POSIX locale ("ru_RU.UTF-8")
// on Linux, a locale name ("ru-RU") on Windows; false, with the settings left
// alone, when there is no such locale.
bool ReadLocaleSettings(const char *localeName, TFormatSettings &settings);
