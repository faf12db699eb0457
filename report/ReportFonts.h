#pragma once

// The face behind the generic "Sans Serif" family, which the examiner's tool
// draws its window, charts and picture files in. Linux resolves the name by
// fontconfig; a Qt without it (the offscreen and minimal platforms on
// Windows) looks it up as a face's own name, finds none, and takes the first
// face it has, often a monospaced one. The substitutes are the faces every
// Windows has, then Debian's: the first one present stands in. Call it once
// the application object exists.
void InstallReportFonts();
