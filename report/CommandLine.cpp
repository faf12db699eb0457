#include "report/CommandLine.h"

#include "profile/Profile.h"
#include "profile/ProfileText.h"
#include "report/Exports.h"
#include "report/OutputFile.h"
#include "report/ProfileTexts.h"
#include "report/Pseudonyms.h"
#include "report/RecordFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// Whether the whole text reached the stream.
bool Print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const bool whole = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream)
                       == static_cast<std::size_t>(bytes.size());
    return std::fflush(stream) == 0 && whole;
}

// The reason a write to standard output failed, with the system's own text.
QString StandardOutputError()
{
    return QStringLiteral("Не удалось записать в стандартный вывод (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

// Tells each refused record, each file read that a run which ended in the
// middle of its work left (named as recoverable: it counts as read), and each
// journal beside a record that could not be read, on standard error; true
// when a record was refused.
bool TellRefusals(const std::vector<TLoadedRecord> &records)
{
    bool refused = false;
    for (const TLoadedRecord &record : records) {
        if (!record.Ok()) {
            PrintReportError(record.Refusal);
            refused = true;
            continue;
        }
        if (record.Recoverable())
            PrintReportError(QDir::toNativeSeparators(record.Path) + QStringLiteral(": ") + RecoverableState(record));
        if (!record.JournalRefusal.isEmpty())
            PrintReportError(NoAnswerTimesText(record.JournalRefusal));
    }
    return refused;
}

// Tells each subject code that two different examinations have (copies of
// one examination are one, as in the window's list): a code given twice in
// a testing room, or files of two rooms put together. Not a refusal.
void TellSharedCodes(const std::vector<TLoadedRecord> &records)
{
    // Copies of one examination, and its states, have one code: merging only
    // ever joins records of one code, so the records whose code no other
    // record has are left out of it, and nothing is copied when every code is
    // another.
    std::unordered_map<std::string_view, int> codes;
    for (const TLoadedRecord &record : records) {
        if (record.Ok() && !record.Examination->SubjectCode.empty())
            ++codes[record.Examination->SubjectCode];
    }
    std::vector<TLoadedRecord> examinations;
    for (const TLoadedRecord &record : records) {
        if (record.Ok() && !record.Examination->SubjectCode.empty() && codes[record.Examination->SubjectCode] > 1)
            examinations.push_back(record);
    }
    if (examinations.empty())
        return;
    MergeCopies(examinations);
    if (!FlagSharedCodes(examinations))
        return;
    for (const QString &line : SharedCodeLines(examinations))
        PrintReportError(line);
}

const TJournalFile *JournalOf(const TLoadedRecord &record)
{
    return record.Journal ? &*record.Journal : nullptr;
}

int RunText(const std::vector<TLoadedRecord> &records, const TVerdictThresholds &thresholds,
            const TPseudonyms *pseudonyms)
{
    const bool refused = TellRefusals(records);
    bool written = true;
    bool first = true;
    for (const TLoadedRecord &record : records) {
        if (!record.Ok())
            continue;
        if (!first)
            written = std::fputc('\n', stdout) != EOF && written;
        first = false;
        TExamination examination = *record.Examination;
        if (pseudonyms)
            pseudonyms->Apply(examination);
        const std::string text = TextSummary(examination, JournalOf(record), thresholds);
        written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && written;
    }
    // A full disk or a closed stream shows at the latest when the buffer goes out.
    written = std::fflush(stdout) == 0 && written;
    if (!written) {
        PrintReportError(StandardOutputError());
        return ExitRefused;
    }
    return refused ? ExitRefused : ExitOk;
}

// The examinations are moved out of `records` into the export's source: the
// records are not read again.
int RunExport(const TReportOptions &options, std::vector<TLoadedRecord> &records,
              const TPseudonyms *pseudonyms)
{
    const TExport &what = *options.Export;
    bool refused = TellRefusals(records);

    TExportSource source;
    source.Separator = options.Separator;
    source.FormulaGuard = options.FormulaGuard;
    source.Thresholds = options.Thresholds;
    std::vector<std::size_t> readIndex; // each examination's record
    source.Examinations.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        source.Inputs << records[i].Path;
        if (records[i].Ok()) {
            source.Examinations.push_back(std::move(*records[i].Examination));
            source.Journals.push_back(JournalOf(records[i]));
            readIndex.push_back(i);
        }
    }
    // Anonymised: every export writes from these examinations alone.
    if (pseudonyms) {
        for (const QString &warning : pseudonyms->ApplyAll(source.Examinations))
            PrintReportError(warning);
    }
    if (what.OneExamination && source.Examinations.size() == 1) {
        // One examination: a part 1 without all its answers has no profile, and the writer says why.
        source.Examination = &source.Examinations.front();
        if (source.Examination->PartOneWhole()) {
            source.Profiles.push_back(BuildProfile(*source.Examination, JournalOf(records[readIndex.front()])));
            source.Profile = &source.Profiles.front();
        }
    } else if (what.OneExamination) {
        // Several: each examination with its figures on pages of its own, in one file; one without
        // figures is named and left out.
        std::vector<TExamination> reported;
        for (std::size_t i = 0; i < source.Examinations.size(); ++i) {
            const TExamination &exam = source.Examinations[i];
            if (!exam.PartOneWhole()) {
                PrintReportError(QStringLiteral("%1: отчёт PDF не составлен: %2")
                                     .arg(QDir::toNativeSeparators(records[readIndex[i]].Path),
                                          Q(PhraseText(NoFiguresNote(exam)))));
                refused = true;
                continue;
            }
            reported.push_back(exam);
            source.Profiles.push_back(BuildProfile(exam, JournalOf(records[readIndex[i]])));
        }
        source.Examinations = std::move(reported);
    }
    if (what.OneExamination && source.Examinations.empty())
        return ExitRefused; // nothing to lay out: no file is written
    QString error;
    if (!what.Write(options.Out, source, error)) {
        PrintReportError(error);
        return ExitRefused;
    }
    return refused ? ExitRefused : ExitOk;
}

} // namespace

void PrintReportError(const QString &message)
{
    Print(stderr, QStringLiteral("torvel12-report: ") + message + QLatin1Char('\n'));
}

int RunReportCommand(const TReportOptions &options)
{
    switch (options.Command) {
    case TReportCommand::Help:
    case TReportCommand::Version: {
        const QString text = options.Command == TReportCommand::Help
                                 ? ReportUsage()
                                 : QStringLiteral("torvel12-report %1\n").arg(QCoreApplication::applicationVersion());
        if (Print(stdout, text))
            return ExitOk;
        PrintReportError(StandardOutputError());
        return ExitRefused;
    }
    case TReportCommand::Window:
        return ExitUsage; // the entry opens the window itself
    default:
        break;
    }

    std::vector<TLoadedRecord> records = LoadRecords(options.Paths);
    if (!options.Out.isEmpty()) {
        if (NamesARecordRead(options.Out, records)) {
            PrintReportError(KeptRecordText(options.Out));
            return ExitUsage;
        }
        const QString refusal = OutputRefusal(options.Out);
        if (!refusal.isEmpty()) {
            PrintReportError(refusal);
            return ExitUsage;
        }
    }
    std::optional<TPseudonyms> pseudonyms;
    if (options.Anonymise) {
        if (NamesARecordRead(options.KeyFile, records) || NamesAnInput(options.KeyFile, {options.Out})) {
            PrintReportError(QStringLiteral("файл ключа «%1» - один из файлов, которые читаются или пишутся")
                                 .arg(QDir::toNativeSeparators(options.KeyFile)));
            return ExitUsage;
        }
        QString error;
        pseudonyms = TPseudonyms::FromKeyFile(options.KeyFile, error);
        if (!pseudonyms) {
            PrintReportError(error);
            return ExitUsage;
        }
    }
    TellSharedCodes(records);
    const TPseudonyms *anonymise = pseudonyms ? &*pseudonyms : nullptr;
    return options.Command == TReportCommand::Text ? RunText(records, options.Thresholds, anonymise)
                                                   : RunExport(options, records, anonymise);
}
