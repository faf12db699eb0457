#pragma once

#include "report/Arguments.h"

#include <QStringList>

#include <optional>

// What both of the examiner's tool's programs do first: the standard streams
// held, on Windows the exports' bytes as they are (no CR put before each LF),
// the session notes quiet, the program's name and version.
void StartReportProcess();

// The command line's arguments after the program's name. On Windows argv is
// in the ANSI code page, which may lack the path's letters: they are taken
// from the wide command line.
QStringList ReportArguments(int argc, char *argv[]);

// The options of the command line (none: the window on the remembered
// folder); when they cannot be read, the reason is printed with a pointer to
// --help, and the result is empty: the program then ends with ExitUsage.
std::optional<TReportOptions> ReportOptions(int argc, char *argv[]);

// Whether the command draws nothing (help, version, the texts, the CSV and
// SPSS files, the norm file): it runs with Qt Core alone, no font system and
// no display.
bool DrawsNothing(const TReportOptions &options);
