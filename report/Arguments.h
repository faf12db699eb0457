#pragma once

#include "profile/Verdict.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

struct TExport;

// What the examiner's tool was asked to do on its command line: an export is
// one of the table's (report/Exports.h).
enum class TReportCommand { Window, Text, Export, Help, Version, Group };

struct TReportOptions
{
    TReportCommand Command = TReportCommand::Window;
    const TExport *Export = nullptr; // the export, for TReportCommand::Export
    QString Out;        // the exports' and the PDF's output: a file name or "-"
    QStringList Paths;  // record files or folders
    // --versus PATH...: a second group beside Paths, for --group and --group-csv.
    QStringList VersusPaths;
    bool VersusGiven = false;
    QString NormsPath;  // --norms FILE: a norm file to read each subject against (--text, --scores-csv)
    QChar Separator = QLatin1Char(','); // the locale's (DefaultCsvSeparator) unless --separator is given
    bool FormulaGuard = true;           // --no-formula-guard: off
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

// The CSV separator that suits a locale's numbers: ';' where its decimal
// mark is a comma (ru_RU: the numbers then get a decimal comma too), ','
// elsewhere (en_US, C, POSIX, a name no locale has). The locale is named as
// the C library takes it: LC_ALL, else LC_NUMERIC, else LANG, the first that
// is not empty ("ru_RU.UTF-8", "de_DE@euro"; none: C).
QChar CsvSeparatorOfLocale(const QString &lcAll, const QString &lcNumeric, const QString &lang);
// This process's: from its environment as above; on Windows, from the user's
// regional settings.
QChar DefaultCsvSeparator();
// `base` with the thresholds the line gave in place of its own.
TVerdictThresholds GivenThresholdsOver(const TReportOptions &options, TVerdictThresholds base);

// The text --help prints.
QString ReportUsage();
