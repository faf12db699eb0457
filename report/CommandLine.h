#pragma once

#include "report/Arguments.h"

// Carries out every command but the window: the text summary, the three CSV
// exports, the PDF report, help and version. Results go to standard output or
// OUT, refusals and errors to standard error. Returns the exit status:
// 0 every file read, 1 a file refused or an output not written, 2 a usage error.
int RunReportCommand(const TReportOptions &options);

// Exit statuses.
inline constexpr int ExitOk = 0;
inline constexpr int ExitRefused = 1;
inline constexpr int ExitUsage = 2;

// "torvel12-report: <message>" on standard error.
void PrintReportError(const QString &message);
