#pragma once

#include "profile/Verdict.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

struct TExport;

// What the examiner's tool was asked to do on its command line: an export is
// one of the table's (report/Exports.h).
enum class TReportCommand { Window, Text, Export, Help, Version };

struct TReportOptions
{
    TReportCommand Command = TReportCommand::Window;
    const TExport *Export = nullptr; // the export, for TReportCommand::Export
    QString Out;        // the exports' and the PDF's output: a file name or "-"
    QStringList Paths;  // record files or folders; for the window at most one
    QChar Separator = QLatin1Char(',');
    // The verdicts' lines: the defaults, changed by --max-p, --max-cr,
    // --min-seconds-per-pair and --max-same-button. For the window, those
    // given replace the remembered ones for this run.
    TVerdictThresholds Thresholds;
    bool MaxPGiven = false;
    bool MaxCrGiven = false;
    bool MinSecondsGiven = false;
    bool MaxSameButtonGiven = false;
    bool AnyThresholdGiven() const { return MaxPGiven || MaxCrGiven || MinSecondsGiven || MaxSameButtonGiven; }
};

struct TParsedArguments
{
    std::optional<TReportOptions> Options;
    QString Error; // set when Options is empty: what is wrong with the line
};

// Reads the arguments that follow the program's name. "--" ends the options,
// so a path may begin with a dash.
TParsedArguments ParseReportArguments(const QStringList &arguments);

// `base` with the thresholds the line gave in place of its own.
TVerdictThresholds GivenThresholdsOver(const TReportOptions &options, TVerdictThresholds base);

// The text --help prints.
QString ReportUsage();
