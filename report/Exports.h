#pragma once

#include "profile/Norms.h"
#include "profile/Profile.h"
#include "profile/Verdict.h"
#include "records/RecordReader.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

// What an export is written from.
struct TExportSource
{
    std::vector<TExamination> Examinations;    // a group export's examinations
    const TExamination *Examination = nullptr; // a one-examination export's, with its profile
    const TProfile *Profile = nullptr;         // none for a part 1 without all its answers: no figures, refused
    std::vector<TProfile> Profiles;            // of Examinations, for a PDF of several examinations
    QChar Separator = QLatin1Char(',');        // of the CSV files; ';' also gives a decimal comma
    bool FormulaGuard = true;                  // of the CSV files: see TCsvOptions
    std::vector<const TJournalFile *> Journals; // beside Examinations: each one's answer journal, or null
    QStringList Inputs;                        // the record files read: never written over
    TVerdictThresholds Thresholds;             // the verdicts' lines, in the PDF and the scores CSV
    std::optional<TNorms> Norms;               // loaded norms: their columns in the scores CSV
    std::vector<TExamination> Versus;          // a second group beside Examinations, for the group CSV
};

// Writes an export to `out` ("-": standard output); false with the reason.
using TExportWriter = bool (*)(const QString &out, const TExportSource &source, QString &error);

// One of the examiner's exports, as the menu, the buttons, the command line
// and the tests all know it. Its fields stand in the order the table's rows
// read best, not the tightest one: a few bytes of padding in a table of a
// dozen rows.
struct TExport // NOLINT(clang-analyzer-optin.performance.Padding)
{
    const char *Name;         // the object names of its menu action and button: Name + "Action", Name + "Button"
    const char *Option;       // on the command line; null where it has none
    const char *MenuText;
    const char *ButtonText;
    const char *Title;        // of the file dialog
    const char *Filter;       // of the file dialog
    const char *FileName;     // proposed; for a one-examination export, after the record's own name
    bool OneExamination;      // the selected examination, or a group of them
    TExportWriter Write;
    // Written without drawing a thing (no font, no picture): the command line
    // then runs it without a display server's or a font system's set-up.
    bool DrawsNothing = false;
};

std::span<const TExport> Exports();
const TExport *ExportNamed(const QString &name);     // null when none is
const TExport *ExportOfOption(const QString &option); // null when none is

// The writers of the exports that draw (the PDF reports, the charts): the
// drawing part of the tool hands them in (UseDrawingExports in
// report/DrawingExports.h), so that the command line's own program, which
// draws nothing, links Qt Core alone.
struct TDrawingWriters
{
    TExportWriter Pdf = nullptr;
    TExportWriter Charts = nullptr;
    TExportWriter GroupPdf = nullptr;
};
void SetDrawingWriters(const TDrawingWriters &writers);

// Whether the export is a CSV file (its separator and formula guard apply).
bool IsCsvExport(const TExport &what);

// Why `path` is not written: it is one of the record files read.
QString KeptRecordText(const QString &path);
