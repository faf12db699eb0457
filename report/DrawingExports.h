#pragma once

// Hands the writers of the exports that draw (the PDF report, the charts,
// the group's PDF report) to the export table (report/Exports.h). The
// drawing program and the window call it before any export is written.
void UseDrawingExports();
