#pragma once

#include <string>
#include <vector>

// A font configuration of the program's own for fontconfig, made in memory
// before the application object exists: only the folders of the faces the
// program shows, the system's font caches, the system's rendering settings
// (hinting, antialiasing, LCD filter) and the generic family aliases. Loading
// the system's whole configuration (dozens of files) is what the first use of
// a font costs otherwise.
struct TFontConfigurationRequest
{
    std::vector<std::string> Folders;  // font folders; missing ones are left out
    std::vector<std::string> Families; // faces that must be found in them
};

// The folders and faces of this program's screens.
TFontConfigurationRequest ProgramFontRequest();

// Makes the configuration and puts it in force. Returns false, leaving the
// system's configuration to be loaded as usual, when any requested face is
// missing from the folders (or there is no fontconfig on this system).
bool UseOwnFontConfiguration(const TFontConfigurationRequest &request = ProgramFontRequest());
